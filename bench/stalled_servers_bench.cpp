// A normal download beside slow servers: download_pdf of a 1,000-byte document from a
// loopback server in a process of its own, first alone (the reference), then while 64
// download_pdf calls wait on a server that sends one byte a second. The figures are medians.
// At the end it waits for the 64 to be given up at the low-speed floor and says when.
//
// Goal: the normal download answered within 1 s beside the 64, and none of them answered
// before it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/download_pdf.h"
#include "harness/bench_home.h"
#include "harness/statistics.h"
#include "platform/net/http_client.h"
#include "support/body_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Outcome = std::expected<std::string, std::string>;

constexpr int kStalled = 64;
constexpr int kRounds = 21;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::future<Outcome> start_download(const std::string& url)
{
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto answer = promise->get_future();
    app::download_pdf(url, [promise](Outcome outcome) { promise->set_value(std::move(outcome)); });
    return answer;
}

// Milliseconds until one normal download is answered (and saved whole), or -1.
double one_download(const std::string& url)
{
    const auto start = Clock::now();
    const Outcome outcome = start_download(url).get();
    const double took = milliseconds_since(start);
    if (!outcome) {
        std::fprintf(stderr, "download_pdf failed: %s\n", outcome.error().c_str());
        return -1;
    }
    const bool whole = fs::file_size(*outcome) == 1000;
    fs::remove(*outcome);
    return whole ? took : -1;
}

std::vector<double> rounds(const std::string& url)
{
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round)
        if (const double took = one_download(url); took >= 0)
            times.push_back(took);
    return times;
}

int answered(std::vector<std::future<Outcome>>& answers)
{
    int count = 0;
    for (auto& answer : answers)
        count += answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    return count;
}

}  // namespace

int main()
{
    const bench::BenchHome home;
    const test_support::BodyServer server(home.served());
    const std::string normal = server.url("/bytes/1000/normal.pdf");
    one_download(normal);  // the engines and workers start once, before any round counts

    const std::vector<double> alone = rounds(normal);

    std::vector<std::future<Outcome>> stalled;
    const auto stalled_start = Clock::now();
    for (int i = 0; i < kStalled; ++i)
        stalled.push_back(start_download(server.url("/drip/100000/slow-" + std::to_string(i) + ".pdf")));
    // Every one under way: its first byte is out.
    for (int i = 0; i < kStalled; ++i)
        while (!fs::exists(server.folder() / ("slow-" + std::to_string(i) + ".pdf.sent")))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const std::vector<double> beside = rounds(normal);
    const int answered_before = answered(stalled);

    if (alone.size() != kRounds || beside.size() != kRounds) {
        std::fprintf(stderr, "some normal downloads failed\n");
        return 1;
    }
    const double alone_median = *bench::median(alone), beside_median = *bench::median(beside);
    const double beside_worst = *std::ranges::max_element(beside);
    std::printf("1000-byte download alone                        median %8.2f ms   (reference)\n", alone_median);
    std::printf("beside %d downloads at one byte a second        median %8.2f ms   %.2fx alone; slowest %.2f ms "
                "(goal: within 1000 ms)\n",
                kStalled, beside_median, beside_median / alone_median, beside_worst);
    std::printf("slow downloads answered before the normal ones: %d of %d (goal: 0)\n", answered_before, kStalled);
    std::fflush(stdout);

    // The floor gives them up; none is left waiting for ever.
    std::string reason;
    for (auto& answer : stalled) {
        const Outcome outcome = answer.get();
        if (!outcome && reason.empty())
            reason = outcome.error();
    }
    std::printf("the %d slow downloads given up after %.1f s (floor: %ld bytes/s for %ld s): %s\n", kStalled,
                milliseconds_since(stalled_start) / 1000, platform::kLowSpeedFloor.bytes_per_second,
                platform::kLowSpeedFloor.seconds, reason.c_str());
    return 0;
}
