// The page→native→page round trip of a cheap command in the real web view, at 1, 8 and 64
// calls in flight, against the transport's floor: a bare fetch() to the same custom scheme
// that the bridge answers at once (refused at its first header check). The message carrier
// is measured beside them, from a frame of the same site whose policy forbids the request.

#include <cstdio>
#include <iostream>

#include "support/app_harness.h"
#include "support/http_fixture.h"

namespace {

constexpr const char* kMeasure = R"JS(
  const rounds = 7, calls = 640, depths = [1, 8, 64];
  const frame = document.querySelector('iframe').contentWindow;
  const kinds = {
    invoke: () => __HOST__.core.invoke('plugin:app|version'),
    bare: () => fetch('ipc://localhost/plugin%3Aapp%7Cversion', {
      method: 'POST', body: '{}', headers: {'Content-Type': 'application/json', 'Quorlinth-Callback': '1',
      'Quorlinth-Error': '2'}}).then(r => r.text()),
    message: () => frame.__HOST__.core.invoke('plugin:app|version'),
  };
  // Mean time per call with `depth` calls kept in flight.
  async function measure(call, depth) {
    let started = 0;
    const start = performance.now();
    async function lane() { while (started < calls) { ++started; await call(); } }
    await Promise.all(Array.from({length: depth}, lane));
    return (performance.now() - start) / calls;
  }
  for (const call of Object.values(kinds)) await measure(call, 8);  // warm up; the frame turns to messages
  const median = list => list.slice().sort((a, b) => a - b)[list.length >> 1];
  const result = {};
  for (const depth of depths) {
    const times = {invoke: [], bare: [], message: []};
    for (let r = 0; r < rounds; ++r)  // interleaved, so all see the same machine
      for (const [name, call] of Object.entries(kinds)) times[name].push(await measure(call, depth));
    result[depth] = {invoke: median(times.invoke), bare: median(times.bare), message: median(times.message)};
  }
  return result;
)JS";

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
    const auto result = harness.evaluate(*window, kMeasure, std::chrono::minutes(10));
    if (!result) {
        std::cerr << "measurement failed: " << result.error() << '\n';
        return 1;
    }
    std::printf("calls in flight | bare fetch ms/call | invoke ms/call (x of bare's rate, goal >= 0.90) | "
                "message carrier ms/call (x of bare's rate)\n");
    for (const char* depth : {"1", "8", "64"}) {
        const auto& row = (*result)[depth];
        const double bare = row["bare"], invoke = row["invoke"], message = row["message"];
        std::printf("%15s | %18.4f | %14.4f (%.2fx) | %14.4f (%.2fx)\n", depth, bare, invoke, bare / invoke, message,
                    bare / message);
    }
    return 0;
}
