// What a page can make the program hold: 2,000 calls whose answers are 1 MB each, in the
// real web view, and the program's resident memory before and after, against the same
// number of calls with answers of a few bytes made in the same run. The at-most-once ledger
// keeps answers within a fixed budget, so the two should end close together.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/bridge/call_ledger.h"
#include "support/app_harness.h"
#include "support/http_fixture.h"

namespace {

// The number of calls may be given as the first argument, for a shorter run.
int g_calls = 2000;
constexpr int kInFlight = 8;

double resident_mib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

// Calls of `plugin:path|join` whose answer holds a part of `bytes` bytes, `kInFlight` at a time.
std::string calls_of(std::size_t bytes)
{
    return "const part = 'x'.repeat(" + std::to_string(bytes) +
           "); let started = 0;"
           "async function lane() { while (started < " +
           std::to_string(g_calls) +
           ") { ++started;"
           "  await __HOST__.core.invoke('plugin:path|join', {paths: ['/a', part]}); } }"
           "await Promise.all(Array.from({length: " +
           std::to_string(kInFlight) + "}, lane)); return true;";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_calls = std::max(1, std::atoi(argv[1]));
    using namespace test_support;
    UserFolders folders;
    HttpFixture site(own_loopback_address(), 80);
    site.serve("/", HttpResponse::html("<!DOCTYPE html><title>bench</title>"));
    AppHarness harness({.service_address = site.url("/")});
    auto window = harness.window();
    if (!harness.wait_for_url(*window, site.url("/")) || !harness.wait_for_load(*window)) {
        std::cerr << "the page did not load\n";
        return 1;
    }
    const auto measure = [&](std::size_t bytes, double& grown) {
        harness.pump(std::chrono::milliseconds(500));
        const double before = resident_mib();
        const auto done = harness.evaluate(*window, calls_of(bytes), std::chrono::minutes(60));
        if (!done || *done != true) {
            std::cerr << "the calls failed: " << (done ? done->dump() : done.error()) << '\n';
            return false;
        }
        harness.pump(std::chrono::milliseconds(500));
        const double after = resident_mib();
        grown = after - before;
        std::printf("%7zu-byte answers: %6.1f MiB at start, %6.1f MiB after %d calls (%+.1f MiB); the ledger holds "
                    "%.2f MiB of its %.0f MiB budget\n",
                    bytes, before, after, g_calls, grown,
                    static_cast<double>(harness.application().call_ledger().held_bytes()) / (1 << 20),
                    static_cast<double>(platform::CallLedger::kByteBudget) / (1 << 20));
        return true;
    };
    double small = 0, large = 0;
    if (!measure(16, small) || !measure(1 << 20, large))
        return 1;
    std::printf("Growth with 1 MB answers beyond the reference of small ones: %+.1f MiB (goal: within 64 MiB)\n",
                large - small);
    return 0;
}
