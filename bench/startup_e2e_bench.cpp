// Start-up: the program itself, started as a user starts it, timed from process start to the
// site's page having loaded and to its first paint, and the memory of its whole process tree
// then; against WebKitGTK's MiniBrowser opening the same page. The two take turns, and the
// medians are printed side by side as ratios.
//
//   startup_e2e_bench <quorlinth built with -DQUORLINTH_SERVICE_ADDRESS=http://127.254.0.1/>
//
// bench/run.sh builds that program in a build folder of its own and passes it here. The site
// is served from a process of its own; its page requests two beacons, one from its load event
// and one after its first paint, and the server sends back the time each arrived.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <expected>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/app_harness.h"
#include "support/http_fixture.h"
#include "support/process_tree.h"
#include "support/temporary_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Nanoseconds = std::int64_t;

// The tests' own loopback addresses never start 127.254, so a test running meanwhile cannot
// hold this one's port 80.
constexpr const char* kSiteHost = "127.254.0.1";
constexpr std::string_view kSiteAddress = "http://127.254.0.1/";
constexpr const char* kMiniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
constexpr int kRuns = 9;
constexpr auto kRunDeadline = 30s;
constexpr auto kSettle = 1s;        // after the first paint, before memory is read
constexpr auto kEndGrace = 5s;      // for a run's processes to end once asked, and again once killed
constexpr double kGoal = 1.10;

// A page of the kind the site serves: one practice question. The load beacon goes from the
// load event; the paint beacon from the second animation frame, which comes only once the
// first frame has been painted.
constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>每日练习</title>
<style>
  body { margin: 0; font-family: sans-serif; background: #f4f5f7; color: #222; }
  header { background: #1f5fbf; color: #fff; padding: 12px 24px; }
  main { max-width: 760px; margin: 24px auto; padding: 24px; background: #fff; border-radius: 8px; }
  label { display: block; padding: 6px 0; }
  button { margin-top: 16px; padding: 8px 24px; }
</style>
</head>
<body>
<header><h1>每日练习</h1></header>
<main>
  <p>第 1 题 / 共 20 题</p>
  <h2>下列关于函数单调性的说法，正确的是哪一项？</h2>
  <form>
    <label><input type="radio" name="q1" value="A"> A. 单调函数一定存在最大值</label>
    <label><input type="radio" name="q1" value="B"> B. 增函数与增函数之和仍是增函数</label>
    <label><input type="radio" name="q1" value="C"> C. 减函数的反函数是增函数</label>
    <label><input type="radio" name="q1" value="D"> D. 单调区间一定是闭区间</label>
    <button type="button">提交答案</button>
  </form>
  <p><a href="/papers/practice-1.pdf" target="_blank">下载本套试卷（PDF）</a></p>
</main>
<script>
  function beacon(path) { fetch(path, { cache: "no-store" }); }
  addEventListener("load", function () { beacon("/loaded"); });
  requestAnimationFrame(function () { requestAnimationFrame(function () { beacon("/painted"); }); });
</script>
</body>
</html>
)HTML";

Nanoseconds monotonic_now()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return Nanoseconds{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

constexpr Nanoseconds in_nanoseconds(std::chrono::nanoseconds duration)
{
    return duration.count();
}

double seconds_between(Nanoseconds from, Nanoseconds to)
{
    return static_cast<double>(to - from) / 1e9;
}

// One line to the pipe, whole: lines this short are written at once.
void report(int fd, const std::string& line)
{
    const std::string whole = line + '\n';
    [[maybe_unused]] const ssize_t written = ::write(fd, whole.data(), whole.size());
}

// The server process: the page and its beacons, each beacon reported to `fd` as
// "<path> <monotonic time in ns>" on arrival. Ends with the process that started it.
[[noreturn]] void serve_site(int fd)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        test_support::HttpFixture site(kSiteHost, 80);
        site.serve("/", test_support::HttpResponse::html(kPage));
        for (const std::string beacon : {"/loaded", "/painted"}) {
            site.route(beacon, [fd, beacon](const test_support::HttpRequest&) {
                std::string line = beacon;
                line += ' ';
                line += std::to_string(monotonic_now());
                report(fd, line);
                auto answer = test_support::HttpResponse::text(200, "ok");
                answer.headers.emplace_back("Cache-Control", "no-store");
                return answer;
            });
        }
        report(fd, "ready");
        for (;;)
            ::pause();
    } catch (const std::exception& error) {
        std::string line = "failed ";
        line += error.what();
        report(fd, line);
        ::_exit(1);
    }
}

struct Beacon {
    std::string path;
    Nanoseconds arrived = 0;
};

// The site, in a process of its own (forked before this one starts any thread), and the pipe
// on which it reports beacons.
class BeaconSite {
public:
    static std::expected<BeaconSite, std::string> start()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return std::unexpected("no pipe for the page server");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            serve_site(ends[1]);
        }
        ::close(ends[1]);
        BeaconSite site(pid, ends[0]);
        if (pid < 0)
            return std::unexpected("cannot start the page server");
        const auto first = site.next_line(monotonic_now() + in_nanoseconds(10s));
        if (first != "ready") {
            std::string reason = "the page server cannot serve ";
            reason += kSiteAddress;
            reason += ": ";
            reason += first ? first->substr(first->find(' ') + 1) : std::string("it did not start");
            return std::unexpected(reason);
        }
        return site;
    }

    BeaconSite(BeaconSite&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), read_fd_(std::exchange(other.read_fd_, -1)),
          pending_(std::move(other.pending_))
    {
    }
    BeaconSite& operator=(BeaconSite&&) = delete;
    ~BeaconSite()
    {
        if (read_fd_ >= 0)
            ::close(read_fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    BeaconSite(const BeaconSite&) = delete;
    BeaconSite& operator=(const BeaconSite&) = delete;

    pid_t pid() const { return pid_; }

    // The next beacon to arrive before `deadline`.
    std::optional<Beacon> next(Nanoseconds deadline)
    {
        const auto line = next_line(deadline);
        const auto blank = line ? line->find(' ') : std::string::npos;
        if (blank == std::string::npos)
            return std::nullopt;
        return Beacon{line->substr(0, blank), std::stoll(line->substr(blank + 1))};
    }

    // Drops whatever came in late from a run already ended.
    void forget_pending()
    {
        while (next_line(monotonic_now())) {
        }
    }

private:
    BeaconSite(pid_t pid, int read_fd) : pid_(pid), read_fd_(read_fd) {}

    std::optional<std::string> next_line(Nanoseconds deadline)
    {
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left_ms = std::max<Nanoseconds>(0, (deadline - monotonic_now()) / 1'000'000);
            pollfd readable{read_fd_, POLLIN, 0};
            const int ready = ::poll(&readable, 1, static_cast<int>(left_ms));
            if (ready < 0 && errno == EINTR)
                continue;
            char buffer[512];
            const ssize_t got = ready > 0 ? ::read(read_fd_, buffer, sizeof buffer) : 0;
            if (got <= 0)
                return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    pid_t pid_ = -1;
    int read_fd_ = -1;
    std::string pending_;
};

// This process's environment with HOME and the XDG folders moved under `root` (so every run
// starts alike and nothing of the user's is touched) and no session bus: with none named and
// a display present, GIO would start one, and it would outlive the run.
std::vector<std::string> run_environment(const fs::path& root)
{
    auto overrides = test_support::user_folder_environment(root);
    std::string no_bus = "unix:path=";
    no_bus += (root / "no-session-bus").string();
    overrides.emplace_back("DBUS_SESSION_BUS_ADDRESS", std::move(no_bus));
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable = *entry;
        const auto name = variable.substr(0, variable.find('='));
        if (std::ranges::none_of(overrides, [&](const auto& item) { return item.first == name; }))
            environment.emplace_back(variable);
    }
    for (const auto& [name, value] : overrides) {
        std::string variable = name;
        variable += '=';
        variable += value;
        environment.push_back(std::move(variable));
    }
    return environment;
}

std::vector<char*> null_terminated(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A program started for one run, with output to /dev/null. At the end the program is asked to
// end as a desktop asks it (SIGTERM); whatever of its tree is still running after a grace
// period is killed. This process is a subreaper, so what the program leaves behind comes
// here, is found below this process and is collected here.
class StartedProgram {
public:
    StartedProgram(std::vector<std::string> command, std::vector<std::string> environment, pid_t site)
        : site_(site)
    {
        // Everything is made ready before the fork; between fork and exec only plain calls.
        const auto argv = null_terminated(command);
        const auto envp = null_terminated(environment);
        const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        started_ = monotonic_now();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(quiet, STDIN_FILENO);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(quiet);
    }
    ~StartedProgram() { end_tree(); }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return pid_; }
    Nanoseconds started() const { return started_; }

    bool has_ended()
    {
        if (!ended_ && pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        return ended_ || pid_ <= 0;
    }

    // "exit code 1", "signal 11": how the program ended, once it has.
    std::string how_it_ended() const
    {
        if (pid_ <= 0)
            return "could not be started";
        std::string how = WIFEXITED(status_) ? "exit code " : "signal ";
        how += std::to_string(WIFEXITED(status_) ? WEXITSTATUS(status_) : WTERMSIG(status_));
        return how;
    }

private:
    // Every process of the runs still below this one: all but the site's server.
    std::vector<test_support::ProcessEntry> run_processes() const
    {
        return test_support::processes_below(
            ::getpid(), [this](const test_support::ProcessEntry& process) { return process.pid == site_; });
    }

    // Collects the ones that came to this process; true when none of the runs' is left.
    bool collect()
    {
        auto left = run_processes();
        for (const auto& process : left)
            if (process.parent == ::getpid() && ::waitpid(process.pid, nullptr, WNOHANG) == process.pid)
                ended_ = ended_ || process.pid == pid_;
        return run_processes().empty();
    }

    bool collect_until(Nanoseconds deadline)
    {
        while (!collect()) {
            if (monotonic_now() >= deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    void end_tree()
    {
        if (pid_ <= 0)
            return;
        if (!has_ended())
            ::kill(pid_, SIGTERM);
        if (collect_until(monotonic_now() + in_nanoseconds(kEndGrace)))
            return;
        for (const auto& process : run_processes())
            ::kill(process.pid, SIGKILL);
        if (!collect_until(monotonic_now() + in_nanoseconds(kEndGrace)))
            for (const auto& process : run_processes())
                std::fprintf(stderr, "left running after a run: process %d (%s)\n", process.pid,
                             process.name.c_str());
    }

    pid_t site_;
    pid_t pid_ = -1;
    Nanoseconds started_ = 0;
    bool ended_ = false;
    int status_ = 0;
};

struct PageTimes {
    double loaded = 0;   // seconds from process start to the load beacon
    double painted = 0;  // seconds from process start to the paint beacon
};

std::expected<PageTimes, std::string> wait_for_page(BeaconSite& site, StartedProgram& program)
{
    const Nanoseconds deadline = program.started() + in_nanoseconds(kRunDeadline);
    std::optional<Nanoseconds> loaded, painted;
    while (!loaded || !painted) {
        const Nanoseconds now = monotonic_now();
        if (now >= deadline)
            return std::unexpected(loaded ? "no first paint within 30 s" : "page not loaded within 30 s");
        if (program.has_ended()) {
            std::string reason = "the program ended (";
            reason += program.how_it_ended();
            reason += ") before the page was shown";
            return std::unexpected(reason);
        }
        // A short wait at a time, so that a program that ended early is noticed.
        const auto beacon = site.next(std::min(deadline, now + in_nanoseconds(100ms)));
        if (beacon && beacon->path == "/loaded" && !loaded)
            loaded = beacon->arrived;
        if (beacon && beacon->path == "/painted" && !painted)
            painted = beacon->arrived;
    }
    return PageTimes{seconds_between(program.started(), *loaded), seconds_between(program.started(), *painted)};
}

// The file name the process was started as: "WebKitWebProcess", "bwrap", …
std::string program_name(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(file, first, '\0');
    return fs::path(first).filename().string();
}

// A field of /proc/PID/smaps_rollup ("Rss", "Pss"), in KiB; 0 when it cannot be read.
long rollup_kib(pid_t pid, std::string_view field)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(file, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    return 0;
}

struct ProcessMemory {
    std::string program;
    double rss_mib = 0;
    double pss_mib = 0;
};

// Each process of the program's tree: the program and everything below it, which for
// WebKitGTK is its network process and its web processes (with whatever the engine starts
// them through, such as a sandbox). By name, so runs line up.
std::vector<ProcessMemory> tree_memory(pid_t root)
{
    std::vector<pid_t> tree{root};
    const auto ended = [](const test_support::ProcessEntry& process) { return process.state == 'Z'; };
    for (const auto& process : test_support::processes_below(root, ended))
        tree.push_back(process.pid);
    std::vector<ProcessMemory> memory;
    for (const pid_t pid : tree)
        memory.push_back({program_name(pid), static_cast<double>(rollup_kib(pid, "Rss")) / 1024,
                          static_cast<double>(rollup_kib(pid, "Pss")) / 1024});
    std::ranges::sort(memory, {}, &ProcessMemory::program);
    return memory;
}

double total(const std::vector<ProcessMemory>& tree, double ProcessMemory::*field)
{
    double sum = 0;
    for (const auto& process : tree)
        sum += process.*field;
    return sum;
}

// "quorlinth 95.1/40.2 + WebKitWebProcess 210.3/120.5 + …": RSS/PSS in MiB, a process each.
std::string described(const std::vector<ProcessMemory>& tree)
{
    std::string text;
    for (const auto& process : tree) {
        char figures[64];
        std::snprintf(figures, sizeof figures, " %.1f/%.1f", process.rss_mib, process.pss_mib);
        if (!text.empty())
            text += " + ";
        text += process.program;
        text += figures;
    }
    return text;
}

struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::vector<double> loaded, painted, rss_mib, pss_mib;
    int failed = 0;
};

// One run of one program: started with fresh user folders, measured, ended. Printed as it goes.
void run_once(BeaconSite& site, Contender& contender, int run, bool counted)
{
    const test_support::TemporaryFolder folders;
    site.forget_pending();
    StartedProgram program(contender.command, run_environment(folders.path()), site.pid());
    const auto times = wait_for_page(site, program);
    std::string label = contender.name;
    label += counted ? " run " : " warm-up";
    if (counted)
        label += std::to_string(run);
    if (!times) {
        std::printf("%-20s failed: %s\n", label.c_str(), times.error().c_str());
        contender.failed += counted ? 1 : 0;
        return;
    }
    std::this_thread::sleep_for(kSettle);
    const auto tree = tree_memory(program.pid());
    const double rss = total(tree, &ProcessMemory::rss_mib), pss = total(tree, &ProcessMemory::pss_mib);
    std::printf("%-20s loaded %.3f s, painted %.3f s, RSS/PSS %.1f/%.1f MiB = %s\n", label.c_str(), times->loaded,
                times->painted, rss, pss, described(tree).c_str());
    std::fflush(stdout);
    if (!counted)
        return;
    contender.loaded.push_back(times->loaded);
    contender.painted.push_back(times->painted);
    contender.rss_mib.push_back(rss);
    contender.pss_mib.push_back(pss);
}

std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::ranges::sort(values);
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One line of the summary; false when either side has no run to take a median of.
bool print_comparison(const char* what, const char* unit, int digits, const std::vector<double>& ours,
                      const std::vector<double>& theirs)
{
    const auto mine = median(ours), reference = median(theirs);
    if (!mine || !reference) {
        std::printf("%s: no median, no run of %s succeeded\n", what,
                    mine ? "MiniBrowser" : reference ? "quorlinth" : "either program");
        return false;
    }
    std::printf("%s: quorlinth %.*f %s, MiniBrowser %.*f %s, ratio %.2fx (goal <= %.2fx)\n", what, digits, *mine,
                unit, digits, *reference, unit, *mine / *reference, kGoal);
    return true;
}

// Why the given program cannot be the one to measure, if it cannot.
std::optional<std::string> unsuitable_program(const fs::path& program)
{
    if (::access(program.c_str(), X_OK) != 0) {
        std::string reason = program.string();
        reason += " is not a program that can be started";
        return reason;
    }
    std::ifstream file(program.parent_path() / "generated" / "service_address.txt");
    std::string address;
    std::getline(file, address);
    if (address != kSiteAddress) {
        std::string reason = program.string();
        if (file) {
            reason += " was built for ";
            reason += address;
        } else {
            reason += " has no generated/service_address.txt beside it to tell which site it was built for";
        }
        reason += "; the benchmark needs it built for ";
        reason += kSiteAddress;
        return reason;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: %s <quorlinth>\n"
                     "  the program built with -DQUORLINTH_SERVICE_ADDRESS=%s (bench/run.sh builds it)\n",
                     argv[0], kSiteAddress.data());
        return 2;
    }
    const fs::path program = argv[1];
    if (const auto reason = unsuitable_program(program)) {
        std::fprintf(stderr, "startup_e2e_bench: %s\n", reason->c_str());
        return 2;
    }
    if (::access(kMiniBrowser, X_OK) != 0) {
        std::fprintf(stderr, "startup_e2e_bench: no %s to compare with (package libwebkit2gtk-4.1-0)\n",
                     kMiniBrowser);
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "startup_e2e_bench: no display to open windows on; run it under xvfb-run\n");
        return 2;
    }
    // Orphans of the runs (a web process whose program has ended) come here to be collected.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    auto site = BeaconSite::start();
    if (!site) {
        std::fprintf(stderr, "startup_e2e_bench: %s\n", site.error().c_str());
        return 1;
    }

    std::printf("each run: times from process start; the memory of the whole process tree 1 s after the first "
                "paint, RSS/PSS in MiB, in all and process by process\n");
    Contender ours{"quorlinth", {fs::absolute(program).string()}};
    Contender reference{"MiniBrowser", {kMiniBrowser, std::string(kSiteAddress)}};
    // One run each first, not counted, so that no counted run pays for reading the libraries
    // from disk. Then pairs, the order within a pair alternating.
    run_once(*site, ours, 0, false);
    run_once(*site, reference, 0, false);
    for (int run = 1; run <= kRuns; ++run) {
        Contender& first = run % 2 ? ours : reference;
        Contender& second = run % 2 ? reference : ours;
        run_once(*site, first, run, true);
        run_once(*site, second, run, true);
    }

    std::printf("\nmedians of %d runs each; failed runs: quorlinth %d, MiniBrowser %d\n", kRuns, ours.failed,
                reference.failed);
    bool complete = print_comparison("start to page loaded", "s", 3, ours.loaded, reference.loaded);
    complete &= print_comparison("start to first paint", "s", 3, ours.painted, reference.painted);
    complete &= print_comparison("resident memory (RSS) of the process tree", "MiB", 1, ours.rss_mib,
                                 reference.rss_mib);
    complete &= print_comparison("proportional memory (PSS) of the process tree", "MiB", 1, ours.pss_mib,
                                 reference.pss_mib);
    return complete ? 0 : 1;
}
