// A 256 MiB PDF from the loopback server, fetched by download_pdf and by `curl -o` in the
// same run. Prints the throughput ratio (goal: 0.9x curl or better) and the peak resident
// memory above the process's baseline against the body size (goal: at most 1.1x, that is
// no second copy of the body).

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/download_pdf.h"
#include "support/http_fixture.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBodyBytes = std::size_t{256} << 20;
constexpr int kRounds = 5;

// Kibibytes from /proc/self/status: "VmRSS" now, "VmHWM" the peak since the last reset.
long status_kib(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

void reset_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::shared_ptr<const std::string> make_body()
{
    auto body = std::make_shared<std::string>(kBodyBytes, '\0');
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (std::size_t i = 0; i + 8 <= body->size(); i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(body->data() + i, &state, 8);
    }
    std::memcpy(body->data(), "%PDF-1.7", 8);
    return body;
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double curl_seconds(const std::string& url, const fs::path& target)
{
    std::vector<std::string> args = {"curl", "-q", "-s", "-S", "-o", target.string(), url};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = seconds_since(start);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::file_size(target) == kBodyBytes;
    fs::remove(target);
    return ok ? elapsed : -1;
}

struct OurRun {
    double seconds = -1;
    long peak_above_baseline_kib = 0;
};

OurRun our_run(const std::string& url)
{
    std::promise<std::expected<std::string, std::string>> answer;
    auto future = answer.get_future();
    reset_peak();
    const long baseline = status_kib("VmRSS");
    const auto start = Clock::now();
    app::download_pdf(url, [&](std::expected<std::string, std::string> outcome) { answer.set_value(std::move(outcome)); });
    const auto outcome = future.get();
    OurRun run;
    run.seconds = seconds_since(start);
    run.peak_above_baseline_kib = status_kib("VmHWM") - baseline;
    if (!outcome) {
        std::fprintf(stderr, "download_pdf failed: %s\n", outcome.error().c_str());
        run.seconds = -1;
    } else if (fs::file_size(*outcome) != kBodyBytes) {
        run.seconds = -1;
    }
    if (outcome)
        fs::remove(*outcome);
    return run;
}

}  // namespace

int main()
{
    test_support::TemporaryFolder root;
    test_support::ScopedEnvironment env;
    fs::create_directories(root.path() / "Downloads");
    env.set("HOME", root.string());
    env.set("XDG_CONFIG_HOME", (root.path() / "config").string());
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.unset(name);

    test_support::HttpFixture site;
    test_support::HttpResponse document = test_support::HttpResponse::pdf("");
    document.shared_body = make_body();
    site.serve("/big.pdf", document);
    const std::string url = site.url("/big.pdf");

    std::vector<double> curl_times;
    std::vector<double> our_times;
    long worst_peak_kib = 0;
    for (int round = 0; round < kRounds; ++round) {
        const double curl = curl_seconds(url, root.path() / "curl.pdf");
        const OurRun ours = our_run(url);
        if (curl < 0 || ours.seconds < 0) {
            std::fprintf(stderr, "round %d failed\n", round);
            return 1;
        }
        curl_times.push_back(curl);
        our_times.push_back(ours.seconds);
        worst_peak_kib = std::max(worst_peak_kib, ours.peak_above_baseline_kib);
        std::printf("round %d: curl %.3f s, download_pdf %.3f s, peak +%.1f MiB\n", round, curl, ours.seconds,
                    ours.peak_above_baseline_kib / 1024.0);
    }

    const double mib = static_cast<double>(kBodyBytes) / (1 << 20);
    const double memory_ratio = worst_peak_kib * 1024.0 / static_cast<double>(kBodyBytes);
    const double curl_median = median(curl_times);
    const double our_median = median(our_times);
    const double curl_best = std::ranges::min(curl_times);
    const double our_best = std::ranges::min(our_times);
    std::printf("download 256 MiB, median of %d   curl -o %.0f MiB/s   download_pdf %.0f MiB/s   "
                "throughput %.2fx curl (goal >= 0.90x)\n",
                kRounds, mib / curl_median, mib / our_median, curl_median / our_median);
    std::printf("download 256 MiB, best of %d     curl -o %.0f MiB/s   download_pdf %.0f MiB/s   throughput %.2fx curl\n",
                kRounds, mib / curl_best, mib / our_best, curl_best / our_best);
    std::printf("peak memory above baseline %.1f MiB   %.2fx the body (goal <= 1.10x)\n", worst_peak_kib / 1024.0,
                memory_ratio);
    return 0;
}
