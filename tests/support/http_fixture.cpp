/*
 * Serves HTTP/1.1 for tests on a given address. An acceptor thread polls the listening socket and
 * an eventfd. Each accepted connection gets its own thread, which reads one request, records it,
 * picks a handler by exact path and writes one response ending in "Connection: close". Routes,
 * recorded requests, the connection list and the stopping flag all sit under one mutex. The
 * condition variable wakes request waiters and paused senders. Shutdown follows a fixed order:
 * flag and shut sockets, wake poll, join the acceptor, then join every connection.
 */
#include "support/http_fixture.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "util/format.h"
#include "support/send_all.h"

namespace test_support {
namespace {

// Checked before each recv, so a head can reach kMaxHead plus one 16 KiB buffer before it is
// refused.
constexpr std::size_t kMaxHead = 64 * 1024;

// Case-insensitive ASCII comparison, used for header names.
bool same_letters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Any code not listed gets the generic phrase "Status".
std::string_view reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// An IPv4 or IPv6 literal with a port.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t size = 0;
    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// Tries an IPv4 literal, then IPv6; a host name throws. The zeroed storage leaves the unused
// fields, such as the IPv6 flow info and scope, at zero.
SocketAddress socket_address(const std::string& address, std::uint16_t port)
{
    SocketAddress where;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&where.storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&where.storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        where.size = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        where.size = sizeof *v6;
    } else {
        throw std::runtime_error("not an IP address: " + address);
    }
    return where;
}

// Reads the port back after bind, which matters when port 0 asked the kernel to pick one.
std::uint16_t bound_port(int fd)
{
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                                             : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
}

// Reads one request: the head up to the blank line, then a body of Content-Length bytes.
std::optional<HttpRequest> read_request(int fd)
{
    std::string data;
    char buffer[16 * 1024];
    std::size_t head_end;
    // Reads until the blank line. EINTR retries; a closed peer (0) or an error gives nullopt.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kMaxHead)
            return std::nullopt;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        data.append(buffer, static_cast<std::size_t>(got));
    }

    HttpRequest request;
    std::string_view head(data.data(), head_end);
    const auto line_end = head.find("\r\n");
    const std::string_view request_line = head.substr(0, line_end);
    const auto first_space = request_line.find(' ');
    const auto second_space = request_line.find(' ', first_space + 1);
    // The request line needs two spaces, and the version after the second is ignored. "GET /a?b=1
    // HTTP/1.1" gives method GET, target "/a?b=1", path "/a".
    if (first_space == std::string_view::npos || second_space == std::string_view::npos)
        return std::nullopt;
    request.method = request_line.substr(0, first_space);
    request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
    request.path = request.target.substr(0, request.target.find('?'));

    head = line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
    while (!head.empty()) {
        const auto end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view{} : head.substr(end + 2);
        const auto colon = line.find(':');
        // Lines without a colon are skipped. Leading blanks and tabs are trimmed from the value,
        // trailing ones are not, and duplicates are kept in order.
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }

    // Bytes already read past the head start the body. With Content-Length the rest is read and
    // any surplus is cut off by resize; without it the body is just what came along with the head.
    request.body = data.substr(head_end + 4);
    if (const auto length = request.header("Content-Length")) {
        const std::size_t wanted = std::stoull(*length);
        while (request.body.size() < wanted) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt;
            request.body.append(buffer, static_cast<std::size_t>(got));
        }
        request.body.resize(wanted);
    }
    return request;
}

}  // namespace

// Returns the first header whose name matches, ignoring case.
std::optional<std::string> HttpRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (same_letters(key, name))
            return value;
    return std::nullopt;
}

HttpResponse HttpResponse::text(int status, std::string body, std::string content_type)
{
    HttpResponse response;
    response.status = status;
    response.headers = {{"Content-Type", std::move(content_type)}};
    response.body = std::move(body);
    return response;
}

HttpResponse HttpResponse::html(std::string body, int status)
{
    return text(status, std::move(body), "text/html; charset=utf-8");
}

HttpResponse HttpResponse::pdf(std::string body)
{
    return text(200, std::move(body), "application/pdf");
}

HttpResponse HttpResponse::download(std::string content_type, std::string disposition, std::string body)
{
    HttpResponse response = text(200, std::move(body), std::move(content_type));
    // The Content-Disposition header is added only when non-empty.
    if (!disposition.empty())
        response.headers.emplace_back("Content-Disposition", std::move(disposition));
    return response;
}

// A redirect carries no body and just a Location header.
HttpResponse HttpResponse::redirect(std::string location, int status)
{
    HttpResponse response;
    response.status = status;
    response.headers = {{"Location", std::move(location)}};
    return response;
}

HttpFixture::HttpFixture(std::string address, std::uint16_t port) : address_(std::move(address))
{
    const SocketAddress where = socket_address(address_, port);
    listen_fd_ = ::socket(where.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0)
        throw std::runtime_error(util::format("socket: {}", std::strerror(errno)));
    const int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listen_fd_, where.get(), where.size) != 0 || ::listen(listen_fd_, 512) != 0) {
        const int error = errno;
        ::close(listen_fd_);
        throw std::runtime_error(util::format("cannot listen on {}:{}: {}", address_, port, std::strerror(error)));
    }
    // With port 0 the kernel's choice is read back, so url() reports the real port.
    port_ = bound_port(listen_fd_);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
    // Started last, after every field the loop reads has been set.
    acceptor_ = std::thread([this] { accept_loop(); });
}

HttpFixture::~HttpFixture()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the acceptor and pause() see it along with the socket shutdowns.
        stopping_ = true;
        // Wakes readers blocked on a silent client; writers fail at their next send.
        for (auto& connection : open_)
            if (!connection.finished)
                ::shutdown(connection.fd, SHUT_RDWR);
    }
    changed_.notify_all();
    const std::uint64_t one = 1;
    // The eventfd needs an 8-byte write; this wakes the acceptor's poll.
    [[maybe_unused]] const auto ignored = ::write(wake_fd_, &one, sizeof one);
    acceptor_.join();
    // No new connection can appear now; the list is only ours.
    for (auto& connection : open_)
        connection.thread.join();
    ::close(listen_fd_);
    ::close(wake_fd_);
}

std::string HttpFixture::url(std::string_view path_and_query) const
{
    const std::string host = address_.find(':') == std::string::npos ? address_ : "[" + address_ + "]";
    if (port_ == 80)
        return util::format("http://{}{}", host, path_and_query);
    return util::format("http://{}:{}{}", host, port_, path_and_query);
}

void HttpFixture::route(std::string path, HttpHandler handler)
{
    std::lock_guard lock(mutex_);
    // Replaces any earlier handler for the same path. Matching is exact and on the path without
    // its query.
    routes_[std::move(path)] = std::move(handler);
}

void HttpFixture::serve(std::string path, HttpResponse response)
{
    route(std::move(path), [response = std::move(response)](const HttpRequest&) { return response; });
}

// Prefix "/r", 3 hops, target "/end": /r/0→/r/1, /r/1→/r/2, /r/2→/end, and "/r/0" is returned.
// With 0 hops nothing is served and "/r/0" is still returned.
std::string HttpFixture::redirect_chain(const std::string& prefix, int hops, const std::string& final_target)
{
    for (int hop = 0; hop < hops; ++hop) {
        const std::string next = hop + 1 < hops ? util::format("{}/{}", prefix, hop + 1) : final_target;
        serve(util::format("{}/{}", prefix, hop), HttpResponse::redirect(next));
    }
    return prefix + "/0";
}

std::vector<HttpRequest> HttpFixture::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t HttpFixture::connection_count() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

bool HttpFixture::wait_for_requests(std::size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(mutex_);
    // Counts every request since the fixture began, not only those after the call.
    return changed_.wait_for(lock, deadline, [&] { return requests_.size() >= count; });
}

void HttpFixture::accept_loop()
{
    for (;;) {
        pollfd watched[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any activity on the eventfd ends the loop; the destructor writes to it only while
        // stopping.
        if (watched[1].revents)
            return;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is dropped and polling resumes.
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        reap_finished();
        ++connections_;
        // The new thread holds a reference to this entry. reap_finished erases an entry only after
        // joining its thread.
        auto& connection = open_.emplace_back();
        connection.fd = fd;
        connection.thread = std::thread([this, &connection] { serve_connection(connection); });
    }
}

// Called with the lock held: joins the threads of connections that are over.
void HttpFixture::reap_finished()
{
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->finished) {
            // Joined before erasing, so the thread's reference to its entry stays valid until it
            // has ended.
            it->thread.join();
            it = open_.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpFixture::serve_connection(Connection& connection)
{
    const int fd = connection.fd;
    if (auto request = read_request(fd)) {
        HttpHandler handler;
        {
            std::lock_guard lock(mutex_);
            // Recorded and notified before the handler runs, so wait_for_requests sees a request
            // even while its handler blocks. The handler is copied under the lock and called
            // outside it, so a slow one holds up no other connection.
            requests_.push_back(*request);
            if (auto found = routes_.find(request->path); found != routes_.end())
                handler = found->second;
        }
        changed_.notify_all();
        const HttpResponse response = handler ? handler(*request) : HttpResponse::text(404, "not found\n");
        answer(fd, *request, response);
    }
    // The socket is closed and `finished` is set under the lock. The destructor therefore never
    // shuts down a descriptor that is already closed and possibly reused.
    std::lock_guard lock(mutex_);
    ::close(fd);
    connection.finished = true;
}

void HttpFixture::answer(int fd, const HttpRequest& request, const HttpResponse& response)
{
    // The socket is closed with no bytes sent.
    if (response.close_without_answer)
        return;
    const std::string_view body = response.content();
    std::string head = util::format("HTTP/1.1 {} {}\r\n", response.status, reason(response.status));
    bool has_length = false;
    for (const auto& [name, value] : response.headers) {
        has_length = has_length || same_letters(name, "Content-Length");
        head += util::format("{}: {}\r\n", name, value);
    }
    // A Content-Length set by the caller suppresses the automatic one, and send_content_length =
    // false leaves it out.
    if (!has_length && response.send_content_length)
        head += util::format("Content-Length: {}\r\n", body.size());
    head += "Connection: close\r\n\r\n";
    if (!send_all(fd, head) || request.method == "HEAD")
        return;

    // cut_after sends fewer bytes than announced: a 1000-byte body with cut_after 400 announces
    // 1000, sends 400, then closes. Chunks: a 10-byte body with chunk_bytes 4 goes out as 4, 4 and
    // 2, and chunk_bytes 0 sends it all at once. The delay comes before every piece, the first
    // included.
    const std::size_t sent_bytes = std::min(body.size(), response.cut_after.value_or(body.size()));
    const std::size_t piece = response.chunk_bytes ? response.chunk_bytes : sent_bytes;
    for (std::size_t offset = 0; offset < sent_bytes; offset += piece) {
        if (response.chunk_delay.count() > 0 && !pause(response.chunk_delay))
            return;
        if (!send_all(fd, body.substr(offset, std::min(piece, sent_bytes - offset))))
            return;
    }
}

bool HttpFixture::pause(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value, so this is false once stopping_ is set and true
    // after a plain delay.
    return !changed_.wait_for(lock, delay, [this] { return stopping_; });
}

// Binds port 0 to get a free port, reads it back and closes without listening, so connections to
// that port are refused.
std::uint16_t closed_port(const std::string& address)
{
    const SocketAddress where = socket_address(address, 0);
    const int fd = ::socket(where.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, where.get(), where.size) != 0)
        throw std::runtime_error("cannot bind a loopback port");
    const std::uint16_t port = bound_port(fd);
    // Bound but never listening, then closed: connections to it are refused.
    ::close(fd);
    return port;
}

}  // namespace test_support
