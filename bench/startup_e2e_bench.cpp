// Start-up: time from process start to the site's page having loaded, and the resident
// memory of the program's own process then, against WebKitGTK's MiniBrowser loading the
// same loopback page in the same run. Medians of several runs, printed as ratios.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/startup.h"
#include "support/app_harness.h"
#include "support/http_fixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kMiniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
constexpr int kRuns = 9;

long resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return -1;
}

struct Sample {
    double seconds = 0;
    long kib = 0;
};

Sample measure(test_support::HttpFixture& site, const std::vector<std::string>& command, int run)
{
    const std::string beacon = "/loaded";
    const std::size_t before = site.requests().size();
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (const auto& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Sample sample;
    const auto deadline = start + 30s;
    while (Clock::now() < deadline) {
        const auto requests = site.requests();
        const bool loaded = std::any_of(requests.begin() + static_cast<long>(std::min(before, requests.size())),
                                        requests.end(), [&](const auto& r) { return r.path == beacon; });
        if (loaded) {
            sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    std::this_thread::sleep_for(500ms);  // let the page settle before reading memory
    sample.kib = resident_kib(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    (void)run;
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--child") {
        app::StartupSteps steps;
        const std::string address = argv[2];
        steps.build_context = [address](context::AssetTable table) {
            auto built = context::context_thread_task(table);
            if (built)
                built->assets = test_support::start_page_pointed_at(std::move(built->assets), address);
            return built;
        };
        return app::run_program(std::move(steps));
    }

    test_support::UserFolders folders;
    test_support::HttpFixture site(test_support::own_loopback_address(), 80);
    site.serve("/", test_support::HttpResponse::html(
                        "<!DOCTYPE html><html><head><title>bench</title></head><body><h1>exam practice</h1>"
                        "<script>addEventListener('load', () => new Image().src = '/loaded?' + Date.now());</script>"
                        "</body></html>"));
    site.serve("/loaded", test_support::HttpResponse::text(200, "ok"));
    const std::string url = site.url("/");
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    std::vector<double> ours_s, ours_kib, mini_s, mini_kib;
    for (int run = 0; run < kRuns; ++run) {
        const auto ours = measure(site, {self, "--child", url}, run);
        const auto mini = measure(site, {kMiniBrowser, url}, run);
        ours_s.push_back(ours.seconds);
        ours_kib.push_back(static_cast<double>(ours.kib));
        mini_s.push_back(mini.seconds);
        mini_kib.push_back(static_cast<double>(mini.kib));
    }
    const double t_ours = median(ours_s), t_mini = median(mini_s);
    const double m_ours = median(ours_kib), m_mini = median(mini_kib);
    std::printf("start to page loaded: quorlinth %.3f s, MiniBrowser %.3f s, ratio %.2fx (goal <= 1.10x)\n", t_ours,
                t_mini, t_ours / t_mini);
    std::printf("resident memory after load: quorlinth %.0f KiB, MiniBrowser %.0f KiB, ratio %.2fx (goal <= 1.10x)\n",
                m_ours, m_mini, m_ours / m_mini);
    return 0;
}
