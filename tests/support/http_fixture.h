#pragma once
// A real HTTP/1.1 server on a loopback address, for any test that needs a web site:
// documents, error pages, redirect chains, slow and cut-off bodies, and a record of every
// request received.
//
//   test_support::HttpFixture site;                       // 127.0.0.1, any free port
//   site.serve("/a.pdf", HttpResponse::pdf("%PDF-1.4 …"));
//   site.route("/echo", [](const HttpRequest& r) { return HttpResponse::text(200, r.target); });
//   std::string first = site.redirect_chain("/hop", 3, "/a.pdf");   // "/hop/0"
//   fetch(site.url("/a.pdf"));
//   site.requests()[0].header("User-Agent");                       // std::nullopt
//
// End-to-end tests that need the default port bind port 80 of their own 127.x.y.z.
// Each connection gets its own thread and one answer, then is closed ("Connection: close").
// Handlers run on those threads, may block (all handlers must return before the fixture
// is destroyed) and may be added while the server runs. Unknown paths answer 404.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

struct HttpRequest {
    std::string method;
    std::string target;                                        // as sent: path and query
    std::string path;                                          // the target without its query
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
    std::string body;

    // The first header of that name, compared without regard to letter case.
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    // Sent as given. Content-Length is added unless present (or turned off below);
    // "Connection: close" always is.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, sent instead of `body`: large bodies shared between answers, never copied.
    std::shared_ptr<const std::string> shared_body;

    // Slow delivery: the body in pieces of `chunk_bytes`, each after `chunk_delay`.
    std::size_t chunk_bytes = 0;
    std::chrono::milliseconds chunk_delay{0};
    // Cut off: the full Content-Length is announced, then the connection closes after this
    // many body bytes.
    std::optional<std::size_t> cut_after;
    // Read the request, then close the connection without any answer.
    bool close_without_answer = false;
    // False: no Content-Length is sent and the body ends when the connection closes.
    bool send_content_length = true;

    std::string_view content() const { return shared_body ? std::string_view(*shared_body) : body; }

    static HttpResponse text(int status, std::string body, std::string content_type = "text/plain; charset=utf-8");
    static HttpResponse html(std::string body, int status = 200);
    static HttpResponse pdf(std::string body);
    static HttpResponse redirect(std::string location, int status = 302);
    // A 200 of `content_type` with the Content-Disposition `disposition` (none when empty).
    static HttpResponse download(std::string content_type, std::string disposition, std::string body);
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpFixture {
public:
    // Binds `address` (an IPv4 or IPv6 literal):`port` (0: any free port) and serves on a
    // thread of its own.
    // Throws std::runtime_error when the address cannot be bound.
    explicit HttpFixture(std::string address = "127.0.0.1", std::uint16_t port = 0);
    // Stops accepting, closes open connections, cuts short any slow delivery, joins.
    ~HttpFixture();
    HttpFixture(const HttpFixture&) = delete;
    HttpFixture& operator=(const HttpFixture&) = delete;

    const std::string& address() const { return address_; }
    std::uint16_t port() const { return port_; }
    // "http://<address>:<port><path>"; the port is left out when it is 80.
    std::string url(std::string_view path_and_query) const;

    // Answers requests whose path (query excluded) is exactly `path`.
    void route(std::string path, HttpHandler handler);
    void serve(std::string path, HttpResponse response);
    // `prefix`/0 redirects to `prefix`/1 … and `prefix`/<hops-1> to `final_target`.
    // Returns the first path, `prefix`/0. `hops` redirects in all.
    std::string redirect_chain(const std::string& prefix, int hops, const std::string& final_target);

    // Every request received so far, in arrival order (recorded before its handler runs).
    std::vector<HttpRequest> requests() const;
    // Every connection accepted, with or without a request on it.
    std::size_t connection_count() const;
    // Waits until at least `count` requests have arrived; false at the deadline.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds deadline) const;

private:
    struct Connection {
        int fd = -1;
        bool finished = false;
        std::thread thread;
    };

    void accept_loop();
    void serve_connection(Connection& connection);
    void answer(int fd, const HttpRequest& request, const HttpResponse& response);
    bool pause(std::chrono::milliseconds delay);  // false when the fixture is stopping
    void reap_finished();

    std::string address_;
    std::uint16_t port_ = 0;
    int listen_fd_ = -1;
    int wake_fd_ = -1;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, HttpHandler, std::less<>> routes_;
    std::vector<HttpRequest> requests_;
    std::size_t connections_ = 0;
    std::list<Connection> open_;
    std::thread acceptor_;
};

// A loopback port that nothing listens on: connecting to it is refused.
std::uint16_t closed_port(const std::string& address = "127.0.0.1");

}  // namespace test_support
