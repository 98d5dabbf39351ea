// The page→native→page round trip of a cheap command in the real web view, against a bare
// fetch() to the same custom scheme that the bridge answers at once, in the same page and run.

#include <cstdio>
#include <iostream>

#include "support/app_harness.h"
#include "support/http_fixture.h"

namespace {

// Sequential calls timed in the page: median latency (ms) and calls per second.
constexpr const char* kMeasure = R"JS(
  const calls = 1500;
  async function time(call) {
    for (let i = 0; i < 100; ++i) await call();  // warm up
    const each = [];
    const start = performance.now();
    for (let i = 0; i < calls; ++i) {
      const t = performance.now();
      await call();
      each.push(performance.now() - t);
    }
    const total = performance.now() - start;
    each.sort((a, b) => a - b);
    return {median: each[each.length >> 1], perSecond: calls / (total / 1000)};
  }
  const bridge = await time(() => __HOST__.core.invoke('plugin:app|version'));
  // The same kind of request, refused by the bridge's first header check at once.
  const bare = await time(() => fetch('ipc://localhost/plugin%3Aapp%7Cversion', {
    method: 'POST', body: '{}', headers: {'Content-Type': 'application/json', 'Quorlinth-Callback': '1',
    'Quorlinth-Error': '2'}}).then(r => r.text()));
  return {bridge, bare};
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
    const auto& bridge = (*result)["bridge"];
    const auto& bare = (*result)["bare"];
    const double bridge_median = bridge["median"], bare_median = bare["median"];
    const double bridge_rate = bridge["perSecond"], bare_rate = bare["perSecond"];
    std::printf("round trip, median: invoke %.3f ms, bare fetch %.3f ms, ratio %.2fx (goal <= 1.50x)\n",
                bridge_median, bare_median, bridge_median / bare_median);
    std::printf("calls per second: invoke %.0f, bare fetch %.0f, ratio %.2fx slower\n", bridge_rate, bare_rate,
                bare_rate / bridge_rate);
    return 0;
}
