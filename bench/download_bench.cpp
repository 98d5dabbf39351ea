// download_pdf against `curl -o` into the same folder, from a loopback server in a process
// of its own that sends files with sendfile. Rounds alternate between the two; the figures
// are medians. Single downloads of 1 MiB, 64 MiB and 1 GiB against one curl each, and 16
// downloads of 64 MiB at once against 16 curl processes at once.
//
// Goals: at least 0.95x curl for single downloads, 0.8x for 16 at once; peak resident
// memory above the process's own at most 32 MiB for 1 GiB and for 16 x 64 MiB.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "app/download_pdf.h"
#include "harness/bench_home.h"
#include "harness/statistics.h"
#include "support/body_server.h"
#include "support/process_status.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Outcome = std::expected<std::string, std::string>;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void write_random_file(const fs::path& path, std::uint64_t size)
{
    std::mt19937_64 random(size);
    std::vector<std::uint64_t> block(kMiB / 8);
    std::ofstream file(path, std::ios::binary);
    for (std::uint64_t written = 0; written < size; written += kMiB) {
        for (auto& word : block)
            word = random();
        std::memcpy(block.data(), "%PDF-1.7", 8);
        file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kMiB));
    }
}

struct Run {
    double seconds = -1;
    long peak_kib = 0;  // above the baseline for our runs; curl's own peak for curl
};

// `count` curl processes at once, each into a file of its own.
Run curl_run(const std::string& url, const fs::path& folder, int count, std::uint64_t size)
{
    std::vector<pid_t> started;
    std::vector<fs::path> targets;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        targets.push_back(folder / ("curl-" + std::to_string(i) + ".pdf"));
        std::vector<std::string> args = {"curl", "-q", "-s", "-S", "-o", targets.back().string(), url};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
            return {};
        started.push_back(pid);
    }
    Run run;
    bool ok = true;
    for (const pid_t pid : started) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.peak_kib = std::max(run.peak_kib, usage.ru_maxrss);
    }
    run.seconds = seconds_since(start);
    for (const auto& target : targets) {
        ok = ok && fs::file_size(target) == size;
        fs::remove(target);
    }
    if (!ok)
        run.seconds = -1;
    return run;
}

Run our_run(const std::string& url, int count, std::uint64_t size)
{
    std::vector<std::future<Outcome>> answers;
    test_support::reset_resident_peak();
    const long baseline = test_support::status_kib("VmRSS");
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        auto promise = std::make_shared<std::promise<Outcome>>();
        answers.push_back(promise->get_future());
        app::download_pdf(url, [promise](Outcome outcome) { promise->set_value(std::move(outcome)); });
    }
    std::vector<Outcome> outcomes;
    for (auto& answer : answers)
        outcomes.push_back(answer.get());
    Run run;
    run.seconds = seconds_since(start);
    run.peak_kib = test_support::status_kib("VmHWM") - baseline;
    for (const auto& outcome : outcomes) {
        if (!outcome) {
            std::fprintf(stderr, "download_pdf failed: %s\n", outcome.error().c_str());
            run.seconds = -1;
            continue;
        }
        if (fs::file_size(*outcome) != size)
            run.seconds = -1;
        fs::remove(*outcome);
    }
    return run;
}

struct Case {
    const char* name;
    std::uint64_t size;
    int parallel;
    int rounds;
    double goal;
    bool memory_goal;
};

bool measure(const Case& c, const test_support::BodyServer& server, const fs::path& downloads)
{
    const std::string file = "body-" + std::to_string(c.size / kMiB) + ".pdf";
    if (!fs::exists(server.folder() / file))
        write_random_file(server.folder() / file, c.size);
    const std::string url = server.url("/files/" + file);
    our_run(url, 1, c.size);  // the engines and workers start once, before any round counts

    std::vector<double> curl_times, our_times;
    long our_peak = 0, curl_peak = 0;
    for (int round = 0; round < c.rounds; ++round) {
        // Alternate which goes first, so that neither always meets a warmer cache.
        Run curl, ours;
        if (round % 2 == 0) {
            curl = curl_run(url, downloads, c.parallel, c.size);
            ours = our_run(url, c.parallel, c.size);
        } else {
            ours = our_run(url, c.parallel, c.size);
            curl = curl_run(url, downloads, c.parallel, c.size);
        }
        if (curl.seconds < 0 || ours.seconds < 0) {
            std::fprintf(stderr, "%s: round %d failed\n", c.name, round);
            return false;
        }
        curl_times.push_back(curl.seconds);
        our_times.push_back(ours.seconds);
        our_peak = std::max(our_peak, ours.peak_kib);
        curl_peak = std::max(curl_peak, curl.peak_kib);
    }
    const double mib = static_cast<double>(c.size * static_cast<std::uint64_t>(c.parallel)) / kMiB;
    const double curl_median = *bench::median(curl_times), our_median = *bench::median(our_times);
    std::printf("%-14s median of %2d   curl %7.0f MiB/s   download_pdf %7.0f MiB/s   %.2fx curl (goal >= %.2fx)\n",
                c.name, c.rounds, mib / curl_median, mib / our_median, curl_median / our_median, c.goal);
    std::printf("%-14s peak resident memory: download_pdf +%.1f MiB above its baseline%s, each curl %.1f MiB\n", "",
                our_peak / 1024.0, c.memory_goal ? " (goal <= 32 MiB)" : "", curl_peak / 1024.0);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main()
{
    const bench::BenchHome home;
    const fs::path downloads = home.downloads();
    const test_support::BodyServer server(home.served());
    const Case cases[] = {
        {"1 MiB", kMiB, 1, 21, 0.95, false},
        {"64 MiB", 64 * kMiB, 1, 9, 0.95, false},
        {"1 GiB", 1024 * kMiB, 1, 5, 0.95, true},
        {"16 x 64 MiB", 64 * kMiB, 16, 7, 0.80, true},
    };
    for (const auto& c : cases)
        if (!measure(c, server, downloads))
            return 1;
    return 0;
}
