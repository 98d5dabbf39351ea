// The page→native→page round trip of a cheap command in the real web view, against a bare
// fetch() to the same custom scheme that the bridge answers at once, in the same page and run.

#include <cstdio>
#include <iostream>

#include "support/app_harness.h"
#include "support/http_fixture.h"

namespace {

// Sequential calls timed in the page: median latency (ms) and calls per second.
constexpr const char* kMeasure = R"JS(
  const rounds = 7, calls = 300;
  const bridgeCall = () => __HOST__.core.invoke('plugin:app|version');
  // The same kind of request, refused by the bridge's first header check at once.
  const bareCall = () => fetch('ipc://localhost/plugin%3Aapp%7Cversion', {
    method: 'POST', body: '{}', headers: {'Content-Type': 'application/json', 'Quorlinth-Callback': '1',
    'Quorlinth-Error': '2'}}).then(r => r.text());
  async function mean(call) {
    const start = performance.now();
    for (let i = 0; i < calls; ++i) await call();
    return (performance.now() - start) / calls;
  }
  for (let i = 0; i < 100; ++i) { await bridgeCall(); await bareCall(); }  // warm up
  const bridge = [], bare = [];
  for (let r = 0; r < rounds; ++r) {  // interleaved, so both see the same machine
    bridge.push(await mean(bridgeCall));
    bare.push(await mean(bareCall));
  }
  const median = list => list.slice().sort((a, b) => a - b)[list.length >> 1];
  return {bridge: median(bridge), bare: median(bare)};
)JS";

}  // namespace

int main()
{
    using namespace test_support;
    UserFolders folders;
    HttpFixture site(own_loopback_address(), 80);
    site.serve("/", HttpResponse::html("<!DOCTYPE html><title>bench</title>"));
    AppHarness harness({.service_address = site.url("/")});
    auto window = harness.window();
    if (!harness.wait_for_url(*window, site.url("/"))) {
        std::cerr << "the page did not load\n";
        return 1;
    }
    const auto result = harness.evaluate(*window, kMeasure, std::chrono::minutes(5));
    if (!result) {
        std::cerr << "measurement failed: " << result.error() << '\n';
        return 1;
    }
    const double bridge = (*result)["bridge"], bare = (*result)["bare"];
    std::printf("round trip (median of interleaved rounds, mean per call): invoke %.3f ms, bare fetch %.3f ms, "
                "ratio %.2fx (goal <= 1.50x)\n",
                bridge, bare, bridge / bare);
    std::printf("calls per second: invoke %.0f, bare fetch %.0f\n", 1000.0 / bridge, 1000.0 / bare);
    return 0;
}
