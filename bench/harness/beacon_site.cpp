/*
 * Forks a child process that serves one page plus one route per beacon path, and each route writes
 * "<path> <ns>" to a pipe the moment a request arrives. The parent reads that pipe line by line
 * against deadlines, joining partial reads in pending_ across calls. start returns only after the
 * child has sent "ready", or reports the child's "failed <reason>" line. next parses a beacon
 * line, forget_pending drains what is readable now, and the destructor kills and reaps the child.
 */
#include "harness/beacon_site.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/http_fixture.h"

namespace bench {
namespace {

using namespace std::chrono_literals;

// One line to the pipe, whole: lines this short are written at once.
void report(int fd, const std::string& line)
{
    const std::string whole = line + '\n';
    [[maybe_unused]] const ssize_t written = ::write(fd, whole.data(), whole.size());
}

// The server process: the page and its beacons, each beacon reported to `fd` as
// "<path> <monotonic time in ns>" on arrival. Ends with the process that started it.
[[noreturn]] void serve_site(int fd, const std::string& host, const std::string& page,
                             const std::vector<std::string>& beacons)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        test_support::HttpFixture site(host, 80);
        site.serve("/", test_support::HttpResponse::html(page));
        for (const std::string& beacon : beacons) {
            // The path is captured by value, so each route reports its own beacon, and the time is
            // taken on arrival, before the answer is built.
            site.route(beacon, [fd, beacon](const test_support::HttpRequest&) {
                std::string line = beacon;
                line += ' ';
                line += std::to_string(monotonic_now());
                report(fd, line);
                auto answer = test_support::HttpResponse::text(200, "ok");
                // no-store makes the browser send each beacon again instead of answering it from
                // its cache.
                answer.headers.emplace_back("Cache-Control", "no-store");
                return answer;
            });
        }
        // Sent only after every route is registered, so a browser started after start returns
        // finds them all.
        report(fd, "ready");
        // The child waits here until it is killed, either by the destructor's SIGKILL or by the
        // parent-death signal set above.
        for (;;)
            ::pause();
    } catch (const std::exception& error) {
        // start shows the text after the first blank, which here is the exception's message.
        std::string line = "failed ";
        line += error.what();
        report(fd, line);
        ::_exit(1);
    }
}

}  // namespace

std::expected<BeaconSite, std::string> BeaconSite::start(std::string host, std::string page,
                                                         std::vector<std::string> beacons)
{
    int ends[2];
    // O_CLOEXEC keeps both ends out of any program this process later executes.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return std::unexpected("no pipe for the page server");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        serve_site(ends[1], host, page, beacons);
    }
    ::close(ends[1]);
    // Built even when fork failed, so the destructor closes the read end; pid_ of -1 keeps it from
    // killing anything.
    BeaconSite site(pid, ends[0]);
    if (pid < 0)
        return std::unexpected("cannot start the page server");
    // With the write end closed here, a child that dies before writing gives end-of-file, which
    // reads as "it did not start".
    const auto first = site.next_line(monotonic_now() + in_nanoseconds(10s));
    if (first != "ready") {
        std::string reason = "the page server cannot serve http://";
        reason += host;
        reason += "/: ";
        // For a line with no blank, find gives npos and npos + 1 wraps to 0, so the whole line is
        // shown.
        reason += first ? first->substr(first->find(' ') + 1) : std::string("it did not start");
        return std::unexpected(reason);
    }
    return site;
}

// The moved-from site is left with -1 for both, so its destructor neither closes the pipe nor
// kills the child.
BeaconSite::BeaconSite(BeaconSite&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), read_fd_(std::exchange(other.read_fd_, -1)),
      pending_(std::move(other.pending_))
{
}

BeaconSite::~BeaconSite()
{
    if (read_fd_ >= 0)
        ::close(read_fd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::optional<Beacon> BeaconSite::next(Nanoseconds deadline)
{
    const auto line = next_line(deadline);
    // Any line without a blank, like a stray "ready", gives nullopt, the same as a timeout.
    const auto blank = line ? line->find(' ') : std::string::npos;
    if (blank == std::string::npos)
        return std::nullopt;
    return Beacon{line->substr(0, blank), std::stoll(line->substr(blank + 1))};
}

void BeaconSite::forget_pending()
{
    // A deadline of now makes poll wait 0 ms, so this ends as soon as nothing more is already
    // readable.
    while (next_line(monotonic_now())) {}
}

std::optional<std::string> BeaconSite::next_line(Nanoseconds deadline)
{
    for (;;) {
        // Whole lines already buffered are returned before polling, so one read that brought
        // several lines serves several calls.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        // The time left is rounded down to whole milliseconds and clamped at 0; for example, 2.7
        // ms left polls for 2 ms, and a past deadline does not wait.
        const auto left_ms = std::max<Nanoseconds>(0, (deadline - monotonic_now()) / 1'000'000);
        pollfd readable{read_fd_, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left_ms));
        // After a signal the wait is retried with the time recomputed from the same deadline.
        if (ready < 0 && errno == EINTR)
            continue;
        char buffer[512];
        // A timeout (ready is 0), end-of-file and a read error all end the call with nullopt.
        const ssize_t got = ready > 0 ? ::read(read_fd_, buffer, sizeof buffer) : 0;
        if (got <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace bench
