// The page→native→page round trip of a cheap command in the real web view, at 1, 8 and 64
// calls in flight, against the transport's floor: a bare fetch() to the same custom scheme
// that the bridge answers at once (refused at its first header check). The message carrier
// is measured beside them, from a frame of the same site whose policy forbids the request.
//
// Besides the time per call, each measurement reads how much processor time the two threads
// that carry every call spent on it: the web process's main thread (the page's script and the
// engine's side of each request) and the program's main thread (the bridge). Whichever of the
// two is busy all the time bounds the calls in flight.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "harness/statistics.h"
#include "support/app_harness.h"
#include "support/http_fixture.h"
#include "support/process_tree.h"

namespace {

constexpr int kRounds = 9;
constexpr int kCallsPerMeasurement = 640;
constexpr const char* kKinds[] = {"bare", "invoke", "message"};
constexpr int kDepths[] = {1, 8, 64};

constexpr const char* kPrepare = R"JS(
  const frame = document.querySelector('iframe').contentWindow;
  const kinds = {
    invoke: () => __HOST__.core.invoke('plugin:app|version'),
    bare: () => fetch('ipc://localhost/plugin%3Aapp%7Cversion', {
      method: 'POST', body: '{}', headers: {'Content-Type': 'application/json', 'Quorlinth-Callback': '1',
      'Quorlinth-Error': '2'}}).then(r => r.text()),
    message: () => frame.__HOST__.core.invoke('plugin:app|version'),
  };
  // Mean time per call with `depth` calls kept in flight.
  window.measureCalls = async (name, depth, calls) => {
    const call = kinds[name];
    let started = 0;
    const start = performance.now();
    async function lane() { while (started < calls) { ++started; await call(); } }
    await Promise.all(Array.from({length: depth}, lane));
    return (performance.now() - start) / calls;
  };
  for (const name of Object.keys(kinds)) await measureCalls(name, 8, 640);  // warm up; the frame turns to messages
  return true;
)JS";

std::string measure_call(const char* kind, int depth, int calls)
{
    std::string script = "return await measureCalls('";
    script += kind;
    script += "', ";
    script += std::to_string(depth);
    script += ", ";
    script += std::to_string(calls);
    script += ");";
    return script;
}

// Time a thread has spent on a processor, in seconds, to the nanosecond (the first field of
// schedstat; stat counts in clock ticks, too coarse for a few thousand calls).
double thread_seconds(int pid, int tid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
    double nanoseconds = 0;
    file >> nanoseconds;
    return nanoseconds / 1e9;
}

// The main threads of this program's web processes (the engine may start them through a
// sandbox launcher, so they are looked for below it too).
double web_process_main_seconds()
{
    double seconds = 0;
    for (const auto& process : test_support::processes_below(getpid()))
        if (process.name == "WebKitWebProces")
            seconds += thread_seconds(process.pid, process.pid);
    return seconds;
}

double own_thread_seconds()
{
    return thread_seconds(getpid(), static_cast<int>(gettid()));
}

struct Sample {
    double ms_per_call = 0;
    double web_us_per_call = 0;  // the web process's main thread
    double own_us_per_call = 0;  // the program's main thread
};

}  // namespace

int main()
{
    using namespace test_support;
    UserFolders folders;
    HttpFixture site(own_loopback_address(), 80);
    site.serve("/", HttpResponse::html("<!DOCTYPE html><title>bench</title><iframe src=\"/strict\"></iframe>"));
    auto strict = HttpResponse::html("<!DOCTYPE html><title>strict</title>");
    strict.headers.push_back({"Content-Security-Policy", "connect-src 'none'"});
    site.serve("/strict", std::move(strict));
    AppHarness harness({.service_address = site.url("/")});
    auto window = harness.window();
    if (!harness.wait_for_url(*window, site.url("/")) || !harness.wait_for_load(*window)) {
        std::cerr << "the page did not load\n";
        return 1;
    }
    if (const auto ready = harness.evaluate(*window, kPrepare, std::chrono::minutes(1)); !ready) {
        std::cerr << "preparing the page failed: " << ready.error() << '\n';
        return 1;
    }

    // samples[depth][kind], one per round; the kinds take turns, so all see the same machine.
    std::map<int, std::map<std::string, std::vector<Sample>>> samples;
    for (const int depth : kDepths) {
        for (int round = 0; round < kRounds; ++round) {
            for (const char* kind : kKinds) {
                const double web_before = web_process_main_seconds(), own_before = own_thread_seconds();
                const auto ms = harness.evaluate(*window, measure_call(kind, depth, kCallsPerMeasurement),
                                                 std::chrono::minutes(2));
                const double web = web_process_main_seconds() - web_before, own = own_thread_seconds() - own_before;
                if (!ms || !ms->is_number()) {
                    std::cerr << "measurement failed: " << (ms ? ms->dump() : ms.error()) << '\n';
                    return 1;
                }
                samples[depth][kind].push_back(
                    {ms->get<double>(), 1e6 * web / kCallsPerMeasurement, 1e6 * own / kCallsPerMeasurement});
            }
        }
    }

    const auto median_of = [&](int depth, const char* kind, double Sample::*field) {
        std::vector<double> values;
        for (const auto& sample : samples[depth][kind])
            values.push_back(sample.*field);
        return *bench::median(values);  // every kind has a sample a round
    };
    std::printf("Medians of %d rounds of %d calls each.\n", kRounds, kCallsPerMeasurement);
    std::printf("calls in flight | bare fetch ms/call | invoke ms/call (x of bare's rate, goal >= 0.90) | "
                "message carrier ms/call (x of bare's rate)\n");
    for (const int depth : kDepths) {
        const double bare = median_of(depth, "bare", &Sample::ms_per_call);
        const double invoke = median_of(depth, "invoke", &Sample::ms_per_call);
        const double message = median_of(depth, "message", &Sample::ms_per_call);
        std::printf("%15d | %18.4f | %14.4f (%.2fx) | %14.4f (%.2fx)\n", depth, bare, invoke, bare / invoke, message,
                    bare / message);
    }
    std::printf("\nProcessor time per call, us: web process main thread / program main thread\n");
    std::printf("calls in flight | %17s | %17s | %17s\n", "bare fetch", "invoke", "message carrier");
    for (const int depth : kDepths) {
        std::printf("%15d", depth);
        for (const char* kind : kKinds)
            std::printf(" | %7.1f / %7.1f", median_of(depth, kind, &Sample::web_us_per_call),
                        median_of(depth, kind, &Sample::own_us_per_call));
        std::printf("\n");
    }
    return 0;
}
