// A loopback web server for large bodies, run as a process of its own (see
// support/body_server.h): files sent with sendfile, generated bodies of any size, and
// bodies that stall half-way or trickle. Prints its port, then serves until it is ended; it ends
// with the process that started it.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/body_server.h"
#include "support/send_all.h"

namespace {

namespace fs = std::filesystem;
using test_support::generated_byte;
using test_support::kGeneratedPeriod;
using test_support::send_all;

// The folder named on the command line: /files/ targets are read from it and the .sent marks are
// written into it.
fs::path folder;
std::vector<char> pattern;  // two periods: any offset has a whole block after it

// Status 200 gets the reason OK and every other status Not Found; the head always declares a PDF
// of the given length and asks to close the connection after it.
bool send_head(int fd, int status, std::uint64_t length)
{
    const std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                             "\r\nContent-Type: application/pdf\r\nContent-Length: " + std::to_string(length) +
                             "\r\nConnection: close\r\n\r\n";
    return send_all(fd, head);
}

// Leaves a file <name>.sent in the folder, so a test can see from the file system that a body has
// got at least that far.
void mark_sent(std::string_view name)
{
    std::ofstream(folder / (std::string(name) + ".sent")) << "sent\n";
}

// Sends count bytes of the pattern in blocks of at most 1 MiB, each block starting at offset
// modulo the period. The mark is written once, after the first block that reaches mark_after, or
// after the last block when mark_after is beyond count: for count 3 MiB and mark_after 64 MiB it
// comes after the third block. A failed send returns false at once, with no mark.
bool send_generated(int fd, std::uint64_t count, std::string_view name, std::uint64_t mark_after)
{
    constexpr std::size_t kBlock = 1 << 20;
    std::uint64_t offset = 0;
    bool marked = false;
    while (offset < count) {
        const std::size_t block = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, count - offset));
        if (!send_all(fd, {pattern.data() + offset % kGeneratedPeriod, block}))
            return false;
        offset += block;
        // A body of zero bytes never enters the loop, so it is never marked.
        if (!marked && offset >= std::min(mark_after, count)) {
            mark_sent(name);
            marked = true;
        }
    }
    return true;
}

// A file that cannot be opened or examined gets a 404 with an empty body; otherwise its size goes
// in the head and sendfile copies the content straight from the file.
void send_file(int fd, const fs::path& path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (file < 0 || ::fstat(file, &status) != 0) {
        send_head(fd, 404, 0);
        if (file >= 0)
            ::close(file);
        return;
    }
    if (send_head(fd, 200, static_cast<std::uint64_t>(status.st_size))) {
        off_t offset = 0;
        while (offset < status.st_size) {
            // sendfile moves offset forward by what it sent, so the loop needs no count of its
            // own; an interrupted call is tried again, and an error or zero send ends the body
            // short.
            const ssize_t sent = ::sendfile(fd, file, &offset, static_cast<std::size_t>(status.st_size - offset));
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                break;
        }
    }
    ::close(file);
}

// "/<kind>/<count>/<name>": the count and the name.
bool split_generated(std::string_view rest, std::uint64_t& count, std::string_view& name)
{
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return false;
    name = rest.substr(slash + 1);
    // The count must be all digits up to the slash: "12/a" gives 12 and "a", while "12x/a", "/a",
    // "12/" and "12/a/b" are rejected.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + slash, count);
    return error == std::errc{} && end == rest.data() + slash && !name.empty() && name.find('/') == name.npos;
}

// Reads until the blank line that ends the head, or until 64 KiB have come, then takes the target
// from between the first two spaces and answers by its prefix. Each path closes the socket at the
// end.
void serve(int fd)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            ::close(fd);
            return;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    const auto first = request.find(' ');
    const auto second = request.find(' ', first + 1);
    // From "GET /bytes/5/x HTTP/1.1" the target is "/bytes/5/x".
    const std::string_view target = std::string_view(request).substr(first + 1, second - first - 1);
    std::uint64_t count = 0;
    std::string_view name;
    // A target containing ".." anywhere skips this branch and falls through to the 404 at the end.
    if (target.starts_with("/files/") && target.find("..") == std::string_view::npos) {
        send_file(fd, folder / target.substr(7));
    } else if (target.starts_with("/bytes/") && split_generated(target.substr(7), count, name)) {
        // For /bytes/ the mark comes after 64 MiB (64 << 20), or at the end of a smaller body.
        if (send_head(fd, 200, count))
            send_generated(fd, count, name, std::uint64_t{64} << 20);
    } else if (target.starts_with("/stall/") && split_generated(target.substr(7), count, name)) {
        // The head promises count * 2 bytes but only count follow, marked at their end, so the
        // body stops half-way and the client is still waiting for the rest.
        if (send_head(fd, 200, count * 2) && send_generated(fd, count, name, count)) {
            // Hold the connection until the client leaves.
            pollfd waiting{fd, POLLIN, 0};
            // poll waits without a timeout; the loop ends when recv reports the peer closed (0) or
            // an error, and any data that arrives is thrown away.
            while (::poll(&waiting, 1, -1) >= 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0) {}
        }
    } else if (target.starts_with("/drip/") && split_generated(target.substr(6), count, name)) {
        // One byte a second, until the body is out or the client leaves.
        bool marked = false;
        if (send_head(fd, 200, count)) {
            for (std::uint64_t offset = 0; offset < count; ++offset) {
                // Each byte is taken from the same place in the pattern as /bytes/ would send it,
                // so a dripped body matches a generated one byte for byte.
                if (!send_all(fd, {pattern.data() + offset % kGeneratedPeriod, 1}))
                    break;
                // Here the mark comes after the first byte, not at the end, since the whole body
                // would take count seconds.
                if (!marked) {
                    mark_sent(name);
                    marked = true;
                }
                pollfd waiting{fd, POLLIN, 0};
                // The one-second poll paces the drip; a readable socket whose recv gives 0 or an
                // error means the client has gone.
                if (::poll(&waiting, 1, 1000) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
                    break;
            }
        }
    } else {
        send_head(fd, 404, 0);
    }
    ::close(fd);
}

}  // namespace

// Exactly one argument, the folder, is required; any other count exits with 2.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    folder = argv[1];
    // Two periods of the generated sequence are built once, before any thread starts, and then
    // only read by the serving threads.
    pattern.resize(2 * kGeneratedPeriod);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(generated_byte(i));

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The zeroed address leaves the port at 0, so the kernel picks a free one, and getsockname
    // reads back which.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1024) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 1;
    // The port is printed alone on a line and flushed at once, before the serving loop starts.
    std::printf("%u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    for (;;) {
        // Every connection gets a detached thread of its own; a failed accept is simply tried
        // again.
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::thread(serve, connection).detach();
    }
}
