/*
 * Tests read_bridge_request through RequestFixture, a POST whose headers are all right. Each
 * spoiled field is refused with its own status and text, in a fixed order of checks. The body
 * callback runs only after the invoke key matches, and bodies are taken by content type. The
 * whole-key comparison and the turning of an Origin into a caller address are tested too. So are
 * the message carrier's JSON and GVariant readers, and the 128-level nesting limit both carriers
 * share.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/bridge/bridge_intake.h"
#include "platform/bridge/call_message.h"

namespace {

// A request carrier call with every header right; each case spoils one thing.
struct RequestFixture {
    std::string method = "POST";
    std::string path = "/download_pdf";
    std::map<std::string, std::string> headers{{"quorlinth-invoke-key", "k"},
                                               {"origin", "http://127.0.0.5"},
                                               {"quorlinth-callback", "1"},
                                               {"quorlinth-error", "2"},
                                               {"content-type", "application/json"}};
    std::string body = R"({"url":"http://x/a.pdf"})";
    bool alive = true;
    // mutable so the const read() can record, through the body callback, whether intake ever
    // fetched the body.
    mutable bool body_read = false;

    std::expected<platform::PageCall, platform::IntakeFailure> read() const
    {
        platform::BridgeRequest request;
        request.method = method;
        request.path = path;
        // The asked name is lowercased before lookup because the map keys are lowercase, so header
        // names match in any case.
        request.header = [this](std::string_view name) -> std::optional<std::string> {
            std::string lower(name);
            for (auto& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto found = headers.find(lower);
            return found == headers.end() ? std::nullopt : std::optional(found->second);
        };
        // The process's own key is fixed here; the quorlinth-invoke-key header carries the given
        // key it is compared with.
        request.invoke_key = "k";
        // The body is handed over as a callback, so a test can see whether intake asked for it at
        // all.
        request.body = [this] {
            body_read = true;
            return body;
        };
        request.web_view_alive = alive;
        return platform::read_bridge_request(request);
    }
};

TEST(BridgeIntake, ReadsAWellFormedRequest)
{
    RequestFixture fixture;
    // The command comes from the percent-decoded path: %3A and %7C become ':' and '|'.
    fixture.path = "/plugin%3Aevent%7Clisten";
    const auto call = fixture.read();
    ASSERT_TRUE(call.has_value()) << call.error().text;
    EXPECT_EQ(call->command, "plugin:event|listen");
    // The caller address is the origin with a trailing slash.
    EXPECT_EQ(call->caller_address, "http://127.0.0.5/");
    EXPECT_EQ(call->callback, 1u);
    EXPECT_EQ(call->error, 2u);
    EXPECT_EQ(std::get<nlohmann::json>(call->payload)["url"], "http://x/a.pdf");
}

TEST(BridgeIntake, RefusesInTheOrderOfItsChecks)
{
    struct Case {
        const char* name;
        std::function<void(RequestFixture&)> spoil;
        unsigned status;
        std::string text;
    };
    // Listed in check order. Some spoils also break later fields, so the expected refusal shows
    // which check runs first. "view gone" clears every header yet gets 500, so the live-view check
    // precedes all header checks. "no key" also drops the origin yet reports the key.
    const Case cases[] = {
        {"method", [](auto& f) { f.method = "GET"; }, 405, "only POST and OPTIONS are allowed"},
        {"view gone",
         [](auto& f) {
             f.alive = false;
             f.headers.clear();
         },
         500, "failed to acquire webview reference"},
        {"no key",
         [](auto& f) {
             f.headers.erase("quorlinth-invoke-key");
             f.headers.erase("origin");
         },
         400, "missing Quorlinth-Invoke-Key header"},
        {"no origin", [](auto& f) { f.headers.erase("origin"); }, 400, "missing Origin header"},
        {"origin not text", [](auto& f) { f.headers["origin"] = "http://\xE4\xB8\xAD"; }, 400,
         "Origin header value must be a string"},
        {"origin null", [](auto& f) { f.headers["origin"] = "null"; }, 400, "Origin header is not a valid URL"},
        {"no callback", [](auto& f) { f.headers.erase("quorlinth-callback"); }, 400,
         "missing Quorlinth-Callback header"},
        {"callback not a number", [](auto& f) { f.headers["quorlinth-callback"] = "x1"; }, 400,
         "Quorlinth-Callback header value must be a numeric string"},
        {"no error id", [](auto& f) { f.headers.erase("quorlinth-error"); }, 400, "missing Quorlinth-Error header"},
        {"content type", [](auto& f) { f.headers["content-type"] = "text/plain"; }, 400,
         "content type text/plain is not implemented"},
    };
    for (const auto& c : cases) {
        RequestFixture fixture;
        c.spoil(fixture);
        const auto call = fixture.read();
        ASSERT_FALSE(call.has_value()) << c.name;
        EXPECT_EQ(call.error().status, c.status) << c.name;
        EXPECT_EQ(call.error().text, c.text) << c.name;
    }
}

// The key is judged before anything else of the call is read: a call without it, or with
// another, never has its body read, whatever it sends.
TEST(BridgeIntake, ReadsTheBodyOnlyForTheRightKey)
{
    struct Case {
        const char* name;
        std::optional<std::string> key;
        bool answered;  // a status and a text; else dropped without either
        bool body_read;
    };
    // Only an absent key is answered, with a 400. Any wrong key, including an empty one or the key
    // with a character added, is dropped without a status or text.
    const Case cases[] = {
        {"no key", std::nullopt, true, false},
        {"empty key", "", false, false},
        {"the key and more", "kk", false, false},
        {"another key", "x", false, false},
        {"the key", "k", true, true},
    };
    for (const char* content_type : {"application/json", "application/octet-stream", "text/plain"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + content_type);
            RequestFixture fixture;
            fixture.headers["content-type"] = content_type;
            fixture.headers.erase("origin");  // a fault after the key: only the right key meets it
            if (c.key)
                fixture.headers["quorlinth-invoke-key"] = *c.key;
            else
                fixture.headers.erase("quorlinth-invoke-key");
            const auto call = fixture.read();
            ASSERT_FALSE(call.has_value());
            EXPECT_EQ(call.error().unanswered, !c.answered) << call.error().text;
            EXPECT_FALSE(fixture.body_read);

            // With the origin restored, the right key clears every header check. Its body is then
            // read unless the content type is text/plain, which is refused before the body is
            // fetched.
            fixture.headers["origin"] = "http://127.0.0.5";
            (void)fixture.read();
            EXPECT_EQ(fixture.body_read, c.body_read && std::string_view(content_type) != "text/plain");
        }
    }
}

TEST(BridgeIntake, ComparesKeysWhole)
{
    const std::string key = "0123456789abcdefghij";
    struct Case {
        std::string own;
        std::string given;
        bool matches;
    };
    // The cases cover a key one character short, one too long, a differing first or last
    // character, and a trailing NUL. That NUL case shows the comparison uses full lengths rather
    // than stopping at a terminator.
    const Case cases[] = {
        {key, key, true},
        {key, key.substr(0, 19), false},
        {key, key + "k", false},
        {key, "1123456789abcdefghij", false},
        {key, "0123456789abcdefghiJ", false},
        {key, "", false},
        {"", "", false},  // a process without a key admits nothing
        {key, std::string("0123456789abcdefghij\0", 21), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::invoke_key_matches(c.own, c.given), c.matches) << c.given;
}

// The caller address names the very origin its Origin names, as admission reads addresses:
// escapes in a host are never decoded into another host, and default ports go.
TEST(BridgeIntake, TurnsAnOriginIntoTheCallerAddressOfThatOrigin)
{
    struct Case {
        const char* origin;
        const char* address;  // "": refused
    };
    // Scheme and host are lowercased, default port 443 dropped, and path and query dropped. IPv6
    // hosts are compressed, and host escapes are kept verbatim, never decoded.
    const Case cases[] = {
        {"http://127.0.0.5", "http://127.0.0.5/"},
        {"HTTPS://Site.Example:443/page?q", "https://site.example/"},
        {"http://[0:0::1]:8080", "http://[::1]:8080/"},
        {"app://localhost", "app://localhost/"},
        // Decoded, these named the hosts "mai" and "localhost".
        {"htt://mai%2fiff/1:o", "htt://mai%2fiff/"},
        {"app://local%68ost", "app://local%68ost/"},
        {"https://a%2Fb.example", ""},
        {"null", ""},
        {"file:///home", ""},
    };
    for (const auto& c : cases) {
        const auto address = platform::caller_address_of(c.origin);
        EXPECT_EQ(address.value_or(""), c.address) << c.origin;
    }
}

TEST(BridgeIntake, TakesBodiesByContentType)
{
    RequestFixture bytes;
    // An octet-stream body is kept as raw bytes, not parsed.
    bytes.headers["content-type"] = "application/octet-stream";
    bytes.body = "\x01\x02";
    const auto raw = bytes.read();
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(raw->payload), (std::vector<std::uint8_t>{1, 2}));

    RequestFixture broken;
    // Truncated JSON is refused with the parser's "parse error" text.
    broken.body = "{\"url\":";
    const auto failed = broken.read();
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().text.find("parse error"), std::string::npos) << failed.error().text;
}

TEST(BridgeIntake, ReadsMessagesAndReportsWhatDoesNotParse)
{
    // The message carries cmd, callback, error, payload, invokeKey and options.headers. The caller
    // address given is passed through unchanged, path included, unlike caller_address_of.
    const auto call = platform::read_bridge_message(
        R"({"cmd":"open_file","callback":3,"error":4,"payload":{"path":"/x"},"invokeKey":"k","options":{"headers":{"a":"b"}}})",
        "https://site.example/page");
    ASSERT_TRUE(call.has_value()) << call.error();
    EXPECT_EQ(call->command, "open_file");
    EXPECT_EQ(call->caller_address, "https://site.example/page");
    EXPECT_EQ(call->headers.at("a"), "b");

    EXPECT_FALSE(platform::read_bridge_message("not json", "").has_value());
    // A message lacking cmd is refused with the missing field named.
    EXPECT_EQ(platform::read_bridge_message(R"({"callback":1,"error":2,"invokeKey":"k"})", "").error(),
              "missing field `cmd`");
}

// The message carrier's variant: only `(ss)` is a call; its origin gives the caller address.
TEST(BridgeIntake, ReadsTheMessageCarriersVariantOfOriginAndText)
{
    // The new GVariant is floating. ref_sink takes ownership, and the unique_ptr unrefs it when
    // read returns.
    const auto read = [](GVariant* parameters) {
        const std::unique_ptr<GVariant, decltype(&g_variant_unref)> held(g_variant_ref_sink(parameters),
                                                                         &g_variant_unref);
        return platform::read_call_message(held.get());
    };
    const std::string text = R"({"cmd":"x","callback":1,"error":2,"invokeKey":"k"})";

    const auto call = read(g_variant_new("(ss)", "https://site.example:8443/page", text.c_str()));
    // The result nests two layers. The outer one is empty when the variant is not an (ss) call,
    // and the inner one holds an error when the text does not parse.
    ASSERT_TRUE(call && *call);
    // The non-default port 8443 stays; the page path is dropped.
    EXPECT_EQ((*call)->caller_address, "https://site.example:8443/");
    EXPECT_EQ((*call)->command, "x");

    // A document without a readable origin still gets its call read, with no address.
    const auto opaque = read(g_variant_new("(ss)", "null", text.c_str()));
    ASSERT_TRUE(opaque && *opaque);
    EXPECT_EQ((*opaque)->caller_address, "");

    const auto broken = read(g_variant_new("(ss)", "https://site.example", "{"));
    ASSERT_TRUE(broken && !*broken);

    // Any other variant shape, or null, gives an empty outer result.
    EXPECT_FALSE(read(g_variant_new("(s)", text.c_str())));
    EXPECT_FALSE(read(g_variant_new_string(text.c_str())));
    EXPECT_FALSE(platform::read_call_message(nullptr));
}

// Depth is refused before anything walks the value, as a text that does not parse, on
// both carriers; what lies inside strings does not count.
TEST(BridgeIntake, RefusesJsonNestedDeeperThan128Levels)
{
    const auto message_around = [](const std::string& payload) {
        return R"({"cmd":"x","callback":1,"error":2,"invokeKey":"k","payload":)" + payload + "}";
    };
    // nested(n) opens n arrays then closes them all, so the n-th bracket sits at column n.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Each level adds the five characters {"a": so the 129th brace sits at column 5 × 128 + 1 =
    // 641.
    const auto objects = [](std::size_t depth) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i)
            text += "{\"a\":";
        return text + "0" + std::string(depth, '}');
    };
    struct Case {
        const char* name;
        std::string body;
        std::string refusal;  // empty: parses
    };
    const Case cases[] = {
        {"128 levels", nested(128), ""},
        {"129 levels", nested(129), "recursion limit exceeded at line 1 column 129"},
        {"100,000 levels", nested(100000), "recursion limit exceeded at line 1 column 129"},
        {"objects", objects(200), "recursion limit exceeded at line 1 column 641"},
        {"after a line break", "[\n " + nested(129) + "]", "recursion limit exceeded at line 2 column 129"},
        {"brackets in strings", "[\"" + std::string(300, '[') + "\\\"{{\", " + nested(127) + "]", ""},
        {"an earlier fault first", "[1 2" + nested(200), "parse error at line 1, column 4"},
        {"unclosed but shallow", std::string(128, '['), "parse error at line 1, column 129"},
    };
    for (const auto& c : cases) {
        RequestFixture request;
        request.body = c.body;
        const auto call = request.read();
        const auto message = platform::read_bridge_message(message_around(c.body), "");
        // Cases that parse are checked only on the request carrier. Refusals are checked on both,
        // with only the kind of message error asserted.
        if (c.refusal.empty()) {
            EXPECT_TRUE(call.has_value()) << c.name;
            continue;
        }
        ASSERT_FALSE(call.has_value()) << c.name;
        EXPECT_EQ(call.error().status, 400u) << c.name;
        EXPECT_NE(call.error().text.find(c.refusal), std::string::npos) << c.name << ": " << call.error().text;
        ASSERT_FALSE(message.has_value()) << c.name;
        EXPECT_TRUE(message.error().starts_with("recursion limit exceeded at line") ||
                    message.error().find("parse error") != std::string::npos)
            << c.name << ": " << message.error();
    }
    // The message itself is the first level.
    EXPECT_TRUE(platform::read_bridge_message(message_around(nested(127)), "").has_value());
    // prefix is the column just before the payload. The message's own brace is level 1, so payload
    // bracket 128 is level 129 at column prefix + 128.
    const auto prefix = message_around("").size() - 1;
    EXPECT_EQ(platform::read_bridge_message(message_around(nested(128)), "").error(),
              "recursion limit exceeded at line 1 column " + std::to_string(prefix + 128));
}

}  // namespace
