// The bridge's two carriers as a hostile page meets them: the key stays out of reach, every
// frame is judged by its own origin, no call is carried out twice, odd bodies get answers,
// dropped calls leave nothing behind.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/page_site.h"

namespace {

using namespace test_support;
using nlohmann::json;

// The call every test uses to check that the bridge still answers; each test expects {ok:
// "1.1.10"} from it.
const char* const kVersionCall = "__HOST__.core.invoke('plugin:app|version')";

class BridgeCarriers : public PageSite {
protected:
    // The key the running application expects on request-carrier calls; tests search page-visible
    // text for it and send it to exercise the right-key path.
    std::string key() { return std::string(harness->application().invoke_key()); }
};

HttpResponse forbidding_requests(std::string html)
{
    // With connect-src 'none' the page cannot make requests, and the tests pair such pages with
    // the message carrier.
    auto page = HttpResponse::html(std::move(html));
    page.headers.push_back({"Content-Security-Policy", "connect-src 'none'"});
    return page;
}

// Replaces what the bridge script calls on a call's way out with recorders, and traps
// property reads on every plain object; keeps what they saw in `window.seen` as text.
constexpr const char* kRecorders = R"JS(
  const seen = [];
  const text = JSON.stringify.bind(JSON);
  const describe = value => {
    try {
      if (typeof value === 'function') return String(value);
      if (value instanceof Headers) return text([...value]);
      return text(value, (k, v) => v instanceof Headers ? [...v] : typeof v === 'function' ? String(v) : v);
    } catch (e) { return String(value); }
  };
  const keep = (what, args) => { for (const a of args) seen.push(what + ' ' + describe(a)); };
  const wrap = (owner, name) => {
    const original = owner[name];
    owner[name] = function (...args) { keep(name, args); return original.apply(this, args); };
  };
  wrap(window, 'fetch'); wrap(JSON, 'stringify'); wrap(JSON, 'parse'); wrap(window, 'encodeURIComponent');
  wrap(window, 'postMessage'); wrap(Promise.prototype, 'then'); wrap(Promise, 'resolve');
  for (const name of ['get', 'set', 'delete']) wrap(Map.prototype, name);
  for (const name of ['get', 'set', 'append']) wrap(Headers.prototype, name);
  const OriginalMap = Map, OriginalPromise = Promise;
  window.Map = function (...args) { keep('Map', args); return new OriginalMap(...args); };
  window.Promise = function (...args) { keep('Promise', args); return new OriginalPromise(...args); };
  for (const name of ['signal', 'toJSON', 'then', 'window', 'referrer', 'mode', 'duplex']) {
    Object.defineProperty(Object.prototype, name, {
      get() { seen.push(name + ' of ' + describe(this)); return undefined; }, configurable: true });
  }
  window.seen = seen;
)JS";

// Two pages, one per carrier: on each, every builtin the bridge may touch is replaced just before
// a call, and nothing the replacements recorded may contain the key.
TEST_F(BridgeCarriers, NoReplacedBuiltinOfThePageSeesTheKey)
{
    site.serve("/requests", HttpResponse::html("<!DOCTYPE html><p>requests</p>"));
    site.serve("/messages", forbidding_requests("<!DOCTYPE html><p>messages</p>"));
    ASSERT_TRUE(open("/", "<!DOCTYPE html><p>start</p>"));
    // The plain page exercises the request carrier, the request-forbidding one the message
    // carrier.
    for (const char* path : {"/requests", "/messages"}) {
        SCOPED_TRACE(path);
        run("location.href = '" + std::string(path) + "'; return true;");
        ASSERT_TRUE(harness->wait_for_url(window(), site.url(path)));
        ASSERT_TRUE(wait_in_page("document.readyState === 'complete'"));
        // The recorders are installed in the same script that makes the call, so they are in place
        // before the bridge runs. The property traps are deleted afterwards so that later scripts
        // in the page read those names normally.
        const auto answer = run(std::string(kRecorders) + R"(
            let result;
            try { result = {ok: await )" +
                                kVersionCall + R"(}; } catch (e) { result = {err: String(e)}; }
            for (const name of ['signal', 'toJSON', 'then', 'window', 'referrer', 'mode', 'duplex'])
              delete Object.prototype[name];
            return {result, seen: seen.join('\n'), count: seen.length};)");
        // The call must still succeed with all those builtins replaced and the traps set.
        EXPECT_EQ(answer["result"], json({{"ok", "1.1.10"}}));
        // Without this, an empty record would let the key check below pass without proving
        // anything.
        EXPECT_GT(answer["count"].get<int>(), 0) << "the recorders saw nothing at all";
        // Any recorded argument, function source or trapped read that contains the key fails here;
        // the whole record is printed.
        EXPECT_EQ(answer["seen"].get<std::string>().find(key()), std::string::npos) << answer["seen"];
    }
}

// Each frame asks for one of the program's own commands under a name nobody handles: an
// admitted caller hears "not found", a refused one "not allowed".
std::string frame_page(const std::string& name, bool forbid_requests)
{
    // The meta tag gives frames served without headers, such as data: frames, the same request ban
    // that a header would.
    const std::string policy = forbid_requests
                                   ? R"(<meta http-equiv="Content-Security-Policy" content="connect-src 'none'">)"
                                   : "";
    // The frame reports back to its parent under its name, as the value or the error text; the
    // target is '*' because the parent has another origin.
    return "<!DOCTYPE html>" + policy +
           "<script>__HOST__.core.invoke('Download_pdf', {url: 'x'}).then("
           "v => parent.postMessage({name: '" +
           name +
           "', ok: v}, '*'), "
           "e => parent.postMessage({name: '" +
           name + "', err: String(e)}, '*'));</script>";
}

// Six frames with three kinds of foreign origin, each reached by both carriers, must all be
// refused, while the top page itself is admitted.
TEST_F(BridgeCarriers, JudgesEveryFrameByItsOwnOriginOnBothCarriers)
{
    // Another port of the same host: the table's patterns admit only the default port.
    HttpFixture other(site.address(), 0);
    // The query picks the carrier: '?forbid' serves the request-forbidding variant under the
    // message name.
    other.route("/frame", [](const HttpRequest& request) {
        const bool forbid = request.target.find("forbid") != std::string::npos;
        return HttpResponse::html(frame_page(forbid ? "cross by message" : "cross by request", forbid));
    });
    site.serve("/sandboxed", HttpResponse::html(frame_page("sandboxed by request", false)));
    site.serve("/sandboxed-forbid", HttpResponse::html(frame_page("sandboxed by message", true)));
    // Percent-encodes every byte that is not a letter or digit, so the whole page survives as a
    // data: URL inside a double-quoted attribute.
    const auto data_frame = [](const std::string& name, bool forbid) {
        std::string html = frame_page(name, forbid);
        std::string encoded;
        for (const unsigned char c : html) {
            // Holds the three characters of "%XX" plus the terminating null.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            encoded += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(escaped);
        }
        return "<iframe src=\"data:text/html," + encoded + "\"></iframe>";
    };
    // The top page records each frame's outcome by name; the last two frames are the data: ones.
    ASSERT_TRUE(open("/", "<!DOCTYPE html><script>window.results = {};"
                          "addEventListener('message', e => { results[e.data.name] = e.data.err || e.data.ok; });"
                          "</script>"
                          "<iframe src=\"" +
                              other.url("/frame") +
                              "\"></iframe>"
                              "<iframe src=\"" +
                              other.url("/frame?forbid") +
                              "\"></iframe>"
                              "<iframe sandbox=\"allow-scripts\" src=\"/sandboxed\"></iframe>"
                              "<iframe sandbox=\"allow-scripts\" src=\"/sandboxed-forbid\"></iframe>" +
                              data_frame("data by request", false) + data_frame("data by message", true)));
    // Six entries means every frame has answered; on timeout the partial results are printed.
    ASSERT_TRUE(wait_in_page("Object.keys(results).length === 6")) << run("return results;");

    // Opaque frames differ by carrier: by request they are rejected because their Origin is not a
    // URL, by message they reach the table and are refused.
    const std::string refused = "Command Download_pdf not allowed by ACL";
    const std::string no_origin = "Origin header is not a valid URL";
    EXPECT_EQ(run("return results;"), json({{"cross by request", refused},
                                            {"cross by message", refused},
                                            {"sandboxed by request", no_origin},
                                            {"sandboxed by message", refused},
                                            {"data by request", no_origin},
                                            {"data by message", refused}}));
    // The top page is admitted, so the same unhandled name gives "not found" instead of "not
    // allowed".
    EXPECT_EQ(run(settle("__HOST__.core.invoke('Download_pdf', {url: 'x'})")),
              json({{"err", "Command Download_pdf not found"}}));
}

// A download whose page navigates away mid-flight must be fetched once and saved once.
TEST_F(BridgeCarriers, CarriesOutACallOnceWhenItsPageNavigatesAway)
{
    std::atomic<int> requests{0};
    site.route("/slow.pdf", [&](const HttpRequest&) {
        ++requests;
        // The delay keeps the response in flight while the navigation below happens.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return HttpResponse::pdf("%PDF-once");
    });
    site.serve("/next", HttpResponse::html("<!DOCTYPE html><p>next</p>"));
    ASSERT_TRUE(open("/", "<!DOCTYPE html><p>start</p>"));
    run("__HOST__.core.invoke('download_pdf', {url: location.origin + '/slow.pdf'}); return true;");
    // The test navigates only after the server has seen the request, so the call is already under
    // way when its page goes.
    ASSERT_TRUE(harness->wait_until([&] { return requests.load() == 1; }));
    run("location.href = '/next'; return true;");
    ASSERT_TRUE(harness->wait_for_url(window(), site.url("/next")));
    // Gives any repeat of the call time to show up as a second request.
    harness->pump(std::chrono::milliseconds(3000));

    EXPECT_EQ(requests.load(), 1);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folders.downloads()))
        files.push_back(entry.path().filename().string());
    // Exactly one file is expected in the downloads folder, named after the URL's last segment.
    EXPECT_EQ(files, std::vector<std::string>{"slow.pdf"});
}

// Every kind of body a page can send, without the key, with a wrong one and with the right
// one: the first is refused by name, the second gets silence (its body never read), the
// third its answer; the program stays up throughout.
TEST_F(BridgeCarriers, AnswersOrDropsEveryKindOfBodyByItsKey)
{
    ASSERT_TRUE(open("/", "<!DOCTYPE html><p>bodies</p>"));
    const std::string form =
        "(() => { const form = new FormData(); form.append('a', new Blob(['x'])); return form; })()";
    const std::string stream =
        "new ReadableStream({start(c) { c.enqueue(new TextEncoder().encode('{}')); c.close(); }})";
    struct Case {
        const char* name;
        std::string body;
        std::string headers;  // besides the key's
        // [status, text], or a text the answer begins with, or "no answer"; null: not sent with
        // the right key, since the engine's own body reader crashes on the data of a Blob
        // typed as something the bridge reads, and only the bridge script holds the key.
        json with_right_key;
    };
    // With no content type, the message has two spaces where the type would be.
    const json not_implemented = json::array({400, "content type  is not implemented"});
    const Case cases[] = {
        {"JSON text", "'{}'", "'Content-Type': 'application/json'", json::array({200, "\"1.1.10\""})},
        {"Blob", "new Blob(['a'])", "", not_implemented},
        {"Blob of JSON", "new Blob(['{}'], {type: 'application/json'})", "", nullptr},
        {"Blob of JSON, typed by header", "new Blob(['{}'])", "'Content-Type': 'application/json'", nullptr},
        {"File", "new File(['a'], 'f', {type: 'application/octet-stream'})", "", nullptr},
        {"FormData", form, "", "content type multipart/form-data; boundary="},
        {"URLSearchParams", "new URLSearchParams('a=b')", "",
         json::array({400, "content type application/x-www-form-urlencoded;charset=UTF-8 is not implemented"})},
        {"ArrayBuffer", "new Uint8Array([1, 2]).buffer", "", not_implemented},
        {"ArrayBuffer as bytes", "new Uint8Array([1, 2]).buffer", "'Content-Type': 'application/octet-stream'",
         json::array({200, "\"1.1.10\""})},
        // The engine sends no request whose body is a stream: silence whatever the key.
        {"ReadableStream", stream, "'Content-Type': 'application/json'", "no answer"},
        {"none", "undefined", "", not_implemented},
        {"none, typed JSON", "undefined", "'Content-Type': 'application/json'", "[json.exception.parse_error.101]"},
    };
    // Sends the version call by the request carrier, with the command percent-encoded in the path.
    // A rejected fetch becomes "no answer", so the result is either [status, text] or that string.
    // duplex: 'half' is what fetch demands for a stream body.
    const auto send = [&](const std::string& body, const std::string& headers) {
        return run("try { const response = await fetch('ipc://localhost/plugin%3Aapp%7Cversion', {method: 'POST', "
                   "body: " +
                   body + ", duplex: 'half', headers: {" + headers +
                   "}});"
                   "return [response.status, await response.text()]; } catch (e) { return 'no answer'; }");
    };
    // Every send carries the same callback and error ids, so between the three sends of a case
    // only the key differs.
    const std::string ids = "'Quorlinth-Callback': '1', 'Quorlinth-Error': '2'";
    const auto with_key = [&](const std::string& key, const std::string& headers) {
        return "'Quorlinth-Invoke-Key': '" + key + "', " + ids + (headers.empty() ? "" : ", " + headers);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a key, every body gets the 400 that names the missing header, except a stream
        // body, which is never sent.
        EXPECT_EQ(send(c.body, c.headers.empty() ? ids : ids + ", " + c.headers),
                  c.with_right_key == "no answer" ? json("no answer")
                                                  : json::array({400, "missing Quorlinth-Invoke-Key header"}));
        // A wrong key gets no answer, whatever the body.
        EXPECT_EQ(send(c.body, with_key("aaaaaaaaaaaaaaaaaaaa", c.headers)), "no answer");
        // Cases marked null stop here; the struct's comment says why.
        if (c.with_right_key.is_null())
            continue;
        const auto right = send(c.body, with_key(key(), c.headers));
        // A string other than "no answer" is only a prefix, so the rest of the answer, such as the
        // FormData boundary, may vary.
        if (c.with_right_key.is_string() && c.with_right_key != "no answer") {
            ASSERT_TRUE(right.is_array()) << right;
            EXPECT_TRUE(right[1].get<std::string>().starts_with(c.with_right_key.get<std::string>())) << right;
        } else {
            EXPECT_EQ(right, c.with_right_key);
        }
        // After each case the program must still answer an ordinary call.
        EXPECT_EQ(run(settle(kVersionCall)), json({{"ok", "1.1.10"}}));
    }
}

std::size_t resident_kilobytes()
{
    std::ifstream status("/proc/self/status");
    // VmRSS is given in kB; stoul skips the padding after the colon and stops at " kB". The
    // function returns 0 if the line is missing.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stoul(line.substr(6));
    return 0;
}

// Floods the request carrier with wrong-key calls and checks that none is answered and that
// resident memory does not keep them.
TEST_F(BridgeCarriers, DropsAWrongKeyCallWithoutAnswerAndKeepsNothing)
{
    ASSERT_TRUE(open("/", "<!DOCTYPE html><p>site</p>"));
    // Sends calls in batches of 100, awaiting each batch, until at least count have gone; returns
    // the distinct outcomes.
    const auto wrong_keys = [&](int count) {
        return run(R"(
            const send = () => fetch('ipc://localhost/download_pdf', {method: 'POST', body: '{"url":"x"}', headers: {
                'Content-Type': 'application/json', 'Quorlinth-Invoke-Key': 'aaaaaaaaaaaaaaaaaaaa',
                'Quorlinth-Callback': '1', 'Quorlinth-Error': '2'}}).then(r => 'answered ' + r.status, e => 'no answer');
            const outcomes = new Set();
            for (let sent = 0; sent < )" +
                   std::to_string(count) + R"(; sent += 100) {
              const batch = [];
              for (let i = 0; i < 100; ++i) batch.push(send());
              for (const outcome of await Promise.all(batch)) outcomes.add(outcome);
            }
            return [...outcomes];)");
    };
    // A failed load: no status, no text, nothing a handler of the page could read.
    EXPECT_EQ(wrong_keys(1000), json::array({"no answer"}));
    // Memory is first read after a run of 1000 calls and a pause, so the comparison covers only
    // the 10,000 calls that follow.
    harness->pump(std::chrono::milliseconds(500));
    const auto before = resident_kilobytes();
    EXPECT_EQ(wrong_keys(10000), json::array({"no answer"}));
    harness->pump(std::chrono::milliseconds(500));
    const auto after = resident_kilobytes();
    // Held for good, 10,000 of them took about 110 MB.
    EXPECT_LT(after, before + 30 * 1024) << "resident memory grew from " << before << " kB to " << after << " kB";
    // The carrier must still serve a correct call after the flood.
    EXPECT_EQ(run(settle(kVersionCall)), json({{"ok", "1.1.10"}}));
}

TEST(BridgeOnIpv6, AdmitsAnHttpPageOnAnIpv6Literal)
{
    UserFolders folders;
    std::optional<HttpFixture> site;
    // Port 80 is the default, so the URL carries no port; binding it can fail for lack of
    // privileges, in which case the test is skipped.
    try {
        site.emplace("::1", 80);
    } catch (const std::exception& error) {
        GTEST_SKIP() << "no [::1]:80 to serve on: " << error.what();
    }
    site->serve("/", HttpResponse::html("<!DOCTYPE html><p>v6</p>"));
    // The application is started with the IPv6 page as its service address, so that page is the
    // window's first page.
    AppHarness harness({.service_address = site->url("/")});
    // The bracketed host with no port is the form this test is about.
    ASSERT_EQ(site->url("/"), "http://[::1]/");
    ASSERT_TRUE(harness.wait_for_url(*harness.window(), site->url("/")));
    ASSERT_TRUE(harness.wait_for_load(*harness.window()));
    // The version call must be admitted from the bracketed literal origin.
    const auto answer = harness.evaluate(*harness.window(), settle(kVersionCall));
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, json({{"ok", "1.1.10"}}));
}

}  // namespace
