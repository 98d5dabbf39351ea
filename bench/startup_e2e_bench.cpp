// Start-up: the program itself, started as a user starts it, timed from process start to the
// site's page having loaded and to its first paint, and the memory of its whole process tree
// then; against WebKitGTK's MiniBrowser opening the same page. The two take turns, and the
// medians are printed side by side as ratios. Each runs as it does by default: the program
// with its web process in the engine's sandbox wherever that can start, MiniBrowser without;
// each run's line says which it was.
//
//   startup_e2e_bench <quorlinth built with -DQUORLINTH_SERVICE_ADDRESS=http://127.254.0.1/>
//
// bench/run.sh builds that program in a build folder of its own and passes it here. The site
// is served from a process of its own; its page requests two beacons, one from its load event
// and one after its first paint, and the server sends back the time each arrived.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

#include "harness/beacon_site.h"
#include "harness/monotonic_clock.h"
#include "harness/process_memory.h"
#include "harness/started_program.h"
#include "harness/statistics.h"
#include "support/process_tree.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace bench;

// The tests' own loopback addresses never start 127.254, so a test running meanwhile cannot
// hold this one's port 80.
constexpr const char* kSiteHost = "127.254.0.1";
constexpr std::string_view kSiteAddress = "http://127.254.0.1/";
constexpr const char* kMiniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
constexpr int kRuns = 9;
constexpr auto kRunDeadline = 30s;
constexpr auto kSettle = 1s;  // after the first paint, before memory is read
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

struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::vector<double> loaded, painted, rss_mib, pss_mib;
    int failed = 0;
    int sandboxed = 0;  // counted runs whose page processes all ran in the engine's sandbox
};

std::string mount_namespace(pid_t pid)
{
    std::error_code gone;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/mnt", gone).string();
}

// Whether the program's page processes run in the engine's sandbox: each in a mount
// namespace other than the program's.
bool sandboxed(pid_t program)
{
    const auto web = test_support::web_processes_below(program);
    return !web.empty() &&
           std::ranges::none_of(web, [&](pid_t pid) { return mount_namespace(pid) == mount_namespace(program); });
}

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
    const bool confined = sandboxed(program.pid());
    std::printf("%-20s loaded %.3f s, painted %.3f s, RSS/PSS %.1f/%.1f MiB = %s; %s\n", label.c_str(), times->loaded,
                times->painted, rss, pss, described(tree).c_str(), confined ? "sandboxed" : "not sandboxed");
    std::fflush(stdout);
    if (!counted)
        return;
    contender.sandboxed += confined ? 1 : 0;
    contender.loaded.push_back(times->loaded);
    contender.painted.push_back(times->painted);
    contender.rss_mib.push_back(rss);
    contender.pss_mib.push_back(pss);
}

// One line of the summary; false when either side has no run to take a median of.
bool print_comparison(const char* what, const char* unit, int digits, const std::vector<double>& ours,
                      const std::vector<double>& theirs)
{
    const auto mine = median(ours), reference = median(theirs);
    if (!mine || !reference) {
        std::printf("%s: no median, no run of %s succeeded\n", what,
                    mine        ? "MiniBrowser"
                    : reference ? "quorlinth"
                                : "either program");
        return false;
    }
    std::printf("%s: quorlinth %.*f %s, MiniBrowser %.*f %s, ratio %.2fx (goal <= %.2fx)\n", what, digits, *mine, unit,
                digits, *reference, unit, *mine / *reference, kGoal);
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
        std::fprintf(stderr, "startup_e2e_bench: no %s to compare with (package libwebkit2gtk-4.1-0)\n", kMiniBrowser);
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "startup_e2e_bench: no display to open windows on; run it under xvfb-run\n");
        return 2;
    }
    // Orphans of the runs (a web process whose program has ended) come here to be collected.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    auto site = BeaconSite::start(kSiteHost, kPage, {"/loaded", "/painted"});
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
    // Each side as it runs by default: the sandbox is the engine's and costs what it costs.
    std::printf("runs with the web process in the engine's sandbox: quorlinth %d, MiniBrowser %d\n", ours.sandboxed,
                reference.sandboxed);
    bool complete = print_comparison("start to page loaded", "s", 3, ours.loaded, reference.loaded);
    complete &= print_comparison("start to first paint", "s", 3, ours.painted, reference.painted);
    complete &= print_comparison("resident memory (RSS) of the process tree", "MiB", 1, ours.rss_mib,
                                 reference.rss_mib);
    complete &= print_comparison("proportional memory (PSS) of the process tree", "MiB", 1, ours.pss_mib,
                                 reference.pss_mib);
    return complete ? 0 : 1;
}
