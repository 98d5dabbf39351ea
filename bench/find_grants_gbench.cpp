// The cost of one access lookup, for a key of six grants and for the twelve-grant key,
// from a local page and from a remote one; goal: under 1 µs per call. The first benchmark
// is the reference measured in the same run: the bare search of the ordered map.

#include <benchmark/benchmark.h>

#include <string>

#include "access/access_authority.h"
#include "access/admission.h"
#include "context/app_config.h"

namespace {

using namespace access_control;

const AccessAuthority& authority()
{
    static const AccessAuthority shipped(make_manifest_map(), *make_resolved_access(),
                                         LocalOrigin{std::string(context::kOwnScheme), std::string(context::kOwnHost)});
    return shipped;
}

constexpr const char* kSixGrants = "plugin:window|set_title";
constexpr const char* kTwelveGrants = "plugin:webview|internal_toggle_devtools";
// Matched by patterns 2 and 5; an address on the service's own host behaves the same.
constexpr const char* kRemoteHttps = "https://www.baidu.com/";
constexpr const char* kRemoteHttp = "http://127.0.0.5/";

void reference_map_search(benchmark::State& state)
{
    const auto locked = authority().lock();
    const std::string_view key = kTwelveGrants;
    for (auto _ : state)
        benchmark::DoNotOptimize(locked.table().allowed.find(key));
}
BENCHMARK(reference_map_search);

void find_grants_call(benchmark::State& state, const char* command, const CallerOrigin& origin)
{
    for (auto _ : state) {
        const auto locked = authority().lock();
        auto grants = locked.find_grants(command, "main", "main", origin);
        benchmark::DoNotOptimize(grants);
    }
}

const CallerOrigin kLocal = CallerOrigin::local();
const CallerOrigin kHttps = CallerOrigin::remote(kRemoteHttps);
const CallerOrigin kHttp = CallerOrigin::remote(kRemoteHttp);

BENCHMARK_CAPTURE(find_grants_call, six_local, kSixGrants, kLocal);
BENCHMARK_CAPTURE(find_grants_call, six_remote_https, kSixGrants, kHttps);
BENCHMARK_CAPTURE(find_grants_call, six_remote_http, kSixGrants, kHttp);
BENCHMARK_CAPTURE(find_grants_call, twelve_local, kTwelveGrants, kLocal);
BENCHMARK_CAPTURE(find_grants_call, twelve_remote_https, kTwelveGrants, kHttps);
BENCHMARK_CAPTURE(find_grants_call, twelve_remote_http, kTwelveGrants, kHttp);

// The whole decision for comparison: reading the caller address is part of it.
void admit_page_call_whole(benchmark::State& state, const char* command, const char* address)
{
    const std::function<std::string()> label = [] { return std::string("main"); };
    for (auto _ : state) {
        auto admission = admit_page_call(authority(), command, label, "main", address);
        benchmark::DoNotOptimize(admission);
    }
}
BENCHMARK_CAPTURE(admit_page_call_whole, six_local, kSixGrants, "app://localhost/index.html");
BENCHMARK_CAPTURE(admit_page_call_whole, twelve_remote_https, kTwelveGrants, kRemoteHttps);

}  // namespace
