// The built-in command groups as a page of the site reaches them through __HOST__.

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <vector>

#include <webkit2/webkit2.h>

#include "platform/application/window_builder.h"
#include "support/page_site.h"

namespace {

using namespace test_support;
using nlohmann::json;

// Fixture for the built-in groups. Each test calls open() first, except those that need their own
// page, and then drives __HOST__ through the page with the helpers below.
class Groups : public PageSite {
protected:
    // The served root page is a bare document with a title and one paragraph, so nothing on it
    // competes with the groups' scripts.
    void open() { ASSERT_TRUE(PageSite::open("/", "<!DOCTYPE html><title>site</title><p>site</p>")); }
    // With no window given, the body runs in the harness's default window; otherwise it runs in
    // the given window.
    json run(const std::string& body, const platform::Window* other = nullptr)
    {
        return other ? PageSite::run(body, *other) : PageSite::run(body);
    }
    // Settles the call and keeps only its "ok" member, so tests that use it compare against {"ok":
    // value} alone.
    json ok(const std::string& call) { return json{{"ok", run(settle(call))["ok"]}}; }
};

TEST_F(Groups, AppAnswersWhoTheProgramIs)
{
    open();
    // The host version a page reads must equal the linked WebKit's version, joined with dots as
    // major.minor.micro.
    const std::string engine = std::to_string(webkit_get_major_version()) + "." +
                               std::to_string(webkit_get_minor_version()) + "." +
                               std::to_string(webkit_get_micro_version());
    // Each case pairs a page call with its settled answer: {"ok": value} when it resolves, {"err":
    // text} when it rejects. The array argument to plugin:app|version still yields the version, so
    // that command ignores what it is given.
    const std::pair<std::string, json> cases[] = {
        {"__HOST__.core.invoke('plugin:app|identifier')", {{"ok", "tessavine"}}},
        {"__HOST__.app.getName()", {{"ok", "Quorlinth"}}},
        {"__HOST__.app.getVersion()", {{"ok", "1.1.10"}}},
        {"__HOST__.app.getHostVersion()", {{"ok", engine}}},
        {"__HOST__.app.getBundleType()", {{"ok", nullptr}}},  // a build tree is no installed bundle
        {"__HOST__.core.invoke('plugin:app|register_listener', {event: 'back', handler: 7})", {{"ok", nullptr}}},
        {"__HOST__.core.invoke('plugin:app|remove_listener', {event: 'back', handler: 7})", {{"ok", nullptr}}},
        {"__HOST__.menu.Menu.new()", {{"err", "command new is not supported on this platform"}}},
        {"__HOST__.image.Image.new()", {{"err", "command new is not supported on this platform"}}},
        {"__HOST__.tray.TrayIcon.new()", {{"err", "plugin tray not found"}}},
        {"__HOST__.core.invoke('plugin:window|set_badge_count', {count: 2})",
         {{"err", "command set_badge_count is not supported on this platform"}}},
        {"__HOST__.core.invoke('plugin:resources|close', {rid: 3})", {{"err", "resource id 3 is invalid"}}},
        {"__HOST__.core.invoke('plugin:__HOST_CHANNEL__|fetch', {id: 12})", {{"err", "channel 12 not found"}}},
        {"__HOST__.shell.Command.create('ls').execute()", {{"err", "Command plugin:shell|execute not allowed by ACL"}}},
        {"__HOST__.core.invoke('plugin:app|version', [1, 2])", {{"ok", "1.1.10"}}},
        {"__HOST__.core.invoke('plugin:path|dirname', {path: 5})",
         {{"err", "invalid args `path` for command `dirname`: invalid type: integer `5`, expected a string"}}},
    };
    // The call is streamed into the failure message, so a failing case names itself.
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(run(settle(call)), expected) << call;
}

TEST_F(Groups, PathPlacesTheApplicationsFoldersAndDoesArithmetic)
{
    open();
    // The application's data folder is the data home plus "tessavine", the same identifier
    // plugin:app|identifier answers; the log folder sits under it as "/logs".
    const auto data = (folders.data_home() / "tessavine").string();
    // Path arithmetic normalizes as it goes. AppData with 'a/../b.txt' cancels "a" and gives data
    // + "/b.txt"; join('/a', 'b', '../c') drops "b" and gives "/a/c"; resolve drops the trailing
    // slash of 'z/'.
    const std::pair<std::string, json> cases[] = {
        {"__HOST__.path.appDataDir()", {{"ok", data}}},
        {"__HOST__.path.appLogDir()", {{"ok", data + "/logs"}}},
        {"__HOST__.path.downloadDir()", {{"ok", folders.downloads().string()}}},
        {"__HOST__.path.homeDir()", {{"ok", folders.home().string()}}},
        {"__HOST__.core.invoke('plugin:path|resolve_directory', {directory: 'AppData', path: 'a/../b.txt'})",
         {{"ok", data + "/b.txt"}}},
        {"__HOST__.core.invoke('plugin:path|resolve_directory', {directory: 99})",
         {{"err", "invalid args `directory` for command `resolve_directory`: unknown base directory"}}},
        {"__HOST__.path.join('/a', 'b', '../c')", {{"ok", "/a/c"}}},
        {"__HOST__.path.resolve('/x', 'y', '..', 'z/')", {{"ok", "/x/z"}}},
        {"__HOST__.path.basename('/q/exam.pdf', '.pdf')", {{"ok", "exam"}}},
        {"__HOST__.path.extname('/q/exam.pdf')", {{"ok", ".pdf"}}},
        {"__HOST__.path.isAbsolute('q/exam.pdf')", {{"ok", false}}},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(run(settle(call)), expected) << call;
}

TEST_F(Groups, WindowTitleAndSizeFollowThePage)
{
    open();
    auto window = harness->window();
    EXPECT_EQ(ok("__HOST__.window.getCurrentWindow().title()"), json({{"ok", "Quorlinth"}}));
    EXPECT_EQ(ok("__HOST__.window.getCurrentWindow().setTitle('刷题 · Quorlinth')"), json({{"ok", nullptr}}));
    EXPECT_STREQ(gtk_window_get_title(window->gtk_window()), "刷题 · Quorlinth");
    EXPECT_EQ(ok("__HOST__.window.getCurrentWindow().title()"), json({{"ok", "刷题 · Quorlinth"}}));

    // GTK reports the window size in logical pixels, while innerSize answers physical ones. The
    // expectation multiplies by the widget's scale factor: at scale 2, an 800 by 600 window
    // answers 1600 by 1200.
    int width = 0;
    int height = 0;
    gtk_window_get_size(window->gtk_window(), &width, &height);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window->gtk_window()));
    const auto size = run(
        "const s = await __HOST__.window.getCurrentWindow().innerSize(); return [s.type, s.width, s.height];");
    EXPECT_EQ(size, json::array({"Physical", width * scale, height * scale}));

    // The resize lands asynchronously, so the GTK size is polled until it reaches 640 by 480
    // before any size is read back.
    EXPECT_EQ(ok("__HOST__.window.getCurrentWindow().setSize(new __HOST__.dpi.LogicalSize(640, 480))"),
              json({{"ok", nullptr}}));
    EXPECT_TRUE(harness->wait_until([&] {
        gtk_window_get_size(window->gtk_window(), &width, &height);
        return width == 640 && height == 480;
    }));
    // The raw command answers a bare width and height object, already in physical pixels.
    EXPECT_EQ(ok("__HOST__.core.invoke('plugin:window|inner_size')"),
              json({{"ok", {{"width", 640 * scale}, {"height", 480 * scale}}}}));
    EXPECT_EQ(run(settle("__HOST__.core.invoke('plugin:window|title', {label: 'nobody'})")),
              json({{"err", "window `nobody` not found"}}));

    // The primary monitor is expected at 1280 by 1024 logical pixels, scaled like the window.
    const auto monitor = ok("__HOST__.window.primaryMonitor()")["ok"];
    EXPECT_EQ(monitor["size"], json({{"width", 1280 * scale}, {"height", 1024 * scale}})) << monitor.dump();
    EXPECT_EQ(ok("__HOST__.webview.getCurrentWebview().size().then(s => [s.width, s.height])"),
              json({{"ok", {640 * scale, 480 * scale}}}));
    EXPECT_EQ(ok("__HOST__.window.getAllWindows().then(all => all.map(w => w.label))"), json({{"ok", {"main"}}}));
    // The flag is checked on the GTK window first, then read back through the page, so both
    // directions are covered.
    EXPECT_EQ(ok("__HOST__.window.getCurrentWindow().setResizable(false)"), json({{"ok", nullptr}}));
    EXPECT_FALSE(gtk_window_get_resizable(window->gtk_window()));
    EXPECT_EQ(ok("__HOST__.window.getCurrentWindow().isResizable()"), json({{"ok", false}}));
}

TEST_F(Groups, APageOpensAndClosesAnotherWindow)
{
    open();
    // Awaiting .created resolves once the window exists. Its title and size come from the options,
    // and it loads the same page.
    EXPECT_EQ(ok("new __HOST__.webviewWindow.WebviewWindow('quiz', {url: location.href, title: '题库', width: 500, "
                 "height: 400})"
                 ".created"),
              json({{"ok", nullptr}}));
    auto quiz = harness->window("quiz");
    ASSERT_NE(quiz, nullptr);
    EXPECT_STREQ(gtk_window_get_title(quiz->gtk_window()), "题库");
    // The new window must reach the page's address before the label listing below counts it.
    ASSERT_TRUE(harness->wait_for_url(*quiz, site.url("/")));
    // Labels are sorted, so the check does not depend on the order getAllWindows returns.
    EXPECT_EQ(ok("__HOST__.window.getAllWindows().then(all => all.map(w => w.label).sort())"),
              json({{"ok", {"main", "quiz"}}}));
    EXPECT_EQ(run(settle("__HOST__.core.invoke('plugin:window|create', {options: {label: 'quiz'}})")),
              json({{"err", "a window with label `quiz` already exists"}}));

    // A handle made from the label alone closes the other window from the main page. The close is
    // asynchronous, hence the wait; "main" must survive it.
    EXPECT_EQ(ok("new __HOST__.window.Window('quiz').close()"), json({{"ok", nullptr}}));
    EXPECT_TRUE(harness->wait_until([&] { return harness->window("quiz") == nullptr; }));
    EXPECT_NE(harness->window("main"), nullptr);
}

TEST_F(Groups, DevtoolsOpenAndCloseFromThePage)
{
    open();
    // The inspector's own web view is non-null while devtools are shown, which is what each toggle
    // is polled against.
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(harness->window()->web_view());
    EXPECT_EQ(ok("__HOST__.webview.getCurrentWebview().internalToggleDevtools()"), json({{"ok", nullptr}}));
    EXPECT_TRUE(harness->wait_until([&] { return webkit_web_inspector_get_web_view(inspector) != nullptr; }));
    EXPECT_EQ(ok("__HOST__.webview.getCurrentWebview().internalToggleDevtools()"), json({{"ok", nullptr}}));
    EXPECT_TRUE(harness->wait_until([&] { return webkit_web_inspector_get_web_view(inspector) == nullptr; }));
}

// Waits in the page until window.got holds `count` events, then answers their payloads.
std::string received(int count)
{
    // Polls at most 200 times at 25 ms, about five seconds, then returns whatever arrived. A
    // shortfall therefore fails the equality check instead of hanging the test.
    return "for (let i = 0; i < 200 && window.got.length < " + std::to_string(count) +
           "; ++i) await new Promise(r => setTimeout(r, 25)); return window.got;";
}

TEST_F(Groups, EventsReachTheListeningPagesUntilTheyStop)
{
    open();
    // The second window is built directly through WindowBuilder rather than from a page. build()
    // yields either the window or an error text.
    auto other = platform::WindowBuilder(harness->application(), "other", site.url("/")).build();
    ASSERT_TRUE(other.has_value()) << other.error();
    ASSERT_TRUE(harness->wait_for_url(**other, site.url("/")));

    // "main" hears every event; "other" listens only to what is aimed at it.
    EXPECT_EQ(run(R"(window.got = [];
        window.stop = await __HOST__.event.listen('quiz-done', e => window.got.push(e.payload));
        return typeof window.stop;)"),
              "function");
    EXPECT_EQ(run(R"(window.got = [];
        await __HOST__.event.listen('quiz-done', e => window.got.push(e.payload), {target: 'other'});
        return true;)",
                  other->get()),
              true);

    // An untargeted emit from "other" reaches both listeners: main's listens to everything, and
    // other's is aimed at itself.
    run("await __HOST__.event.emit('quiz-done', {score: 9}); return null;", other->get());
    EXPECT_EQ(run(received(1)), json::array({{{"score", 9}}}));
    EXPECT_EQ(run(received(1), other->get()), json::array({{{"score", 9}}}));

    // Aimed at "main": the page listening to everything hears it, the one aimed elsewhere not;
    // the probe aimed at "other" comes after it, so once it is in, nothing else is on the way.
    run("await __HOST__.event.emitTo('main', 'quiz-done', 'to main'); "
        "await __HOST__.event.emitTo('other', 'quiz-done', 'probe'); return null;");
    // Main now holds three payloads and other only two, because 'to main' skipped the listener
    // aimed at "other".
    EXPECT_EQ(run(received(3)), json::array({{{"score", 9}}, "to main", "probe"}));
    EXPECT_EQ(run(received(2), other->get()), json::array({{{"score", 9}}, "probe"}));

    // After stop() resolves, main's listener is gone. 'after stop' reaches only other, and main's
    // list keeps its three entries.
    EXPECT_EQ(run("await window.stop(); await __HOST__.event.emit('quiz-done', 'after stop'); return null;"), json());
    EXPECT_EQ(run(received(3), other->get()), json::array({{{"score", 9}}, "probe", "after stop"}));
    EXPECT_EQ(run("return window.got;"), json::array({{{"score", 9}}, "to main", "probe"}));

    // The document that follows in "main" is not reached through the listener of the one
    // before, although its own callbacks reuse the same ids.
    run("await __HOST__.event.listen('quiz-done', e => window.got.push(e.payload)); return null;");
    // The listener registered just above belongs to the old document. Loading a new one leaves its
    // callback ids free for reuse.
    webkit_web_view_load_uri(harness->window()->web_view(), site.url("/?next").c_str());
    ASSERT_TRUE(harness->wait_for_url(*harness->window(), site.url("/?next")));
    // The new document registers 100 callbacks through transformCallback, taking up the reused
    // ids. A delivery meant for the old listener would land in window.got.
    run("window.got = []; for (let i = 0; i < 100; ++i) window.__HOST_INTERNALS__.transformCallback(e => "
        "window.got.push(e));"
        "return null;");
    run("await __HOST__.event.emit('quiz-done', 'next probe'); return null;", other->get());
    // Other's fourth payload shows the emit was delivered, so main's empty list means nothing
    // reached it rather than nothing having happened yet.
    EXPECT_EQ(run(received(4), other->get()).size(), 4u);
    EXPECT_EQ(run("return window.got;"), json::array());

    // An event name with a space is refused before any delivery.
    EXPECT_EQ(
        run(settle("__HOST__.event.emit('bad name', 1)")),
        json({{"err",
               "invalid event name `bad name`: only letters, digits and \"-\", \"/\", \":\", \"_\" are allowed"}}));
}

class GroupsShellOpen : public Groups {
protected:
    // Clicks each link in turn; answers, per link, whether its default was cancelled when the
    // click left the page (a window listener in the bubble phase hears it last), or "stopped".
    json click_links(const std::vector<std::string>& ids, const platform::Window& in)
    {
        // The ids enter the script as a JSON array. seen is reset to 'stopped' before each click,
        // so a click that never bubbles to the window listener keeps that value.
        return run(R"(const outcomes = [];
            let seen;
            window.addEventListener('click', e => { seen = e.defaultPrevented; });
            for (const id of )" +
                       json(ids).dump() + R"() {
                seen = 'stopped';
                document.getElementById(id).click();
                outcomes.push(seen);
            }
            return outcomes;)",
                   &in);
    }
};

TEST_F(GroupsShellOpen, HandsAnAcceptedLinkToTheDefaultHandlerAndRefusesTheRest)
{
    open();
    const std::string refused = "Scoped command argument at position 0 was found, but failed regex validation "
                                "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";
    // Each target is JSON-encoded, so quotes and spaces reach shell.open as one string argument.
    for (const char* target : {"file:///etc/passwd", "/etc/passwd", "-x https://example.com", "https://a"})
        EXPECT_EQ(run(settle(std::string("__HOST__.shell.open(") + json(target).dump() + ")")),
                  json({{"err", refused}}))
            << target;
    EXPECT_EQ(run(settle("__HOST__.shell.open('https://example.com', 'firefox')")),
              json({{"err", "opening with a chosen program is not supported on this platform"}}));

    // wait_for_opened lists the targets handed to the system handler, in order.
    EXPECT_EQ(ok("__HOST__.shell.open('https://www.quorlinth.com/exam?id=7')"), json({{"ok", nullptr}}));
    // Only the accepted target ever reached a handler.
    EXPECT_EQ(wait_for_opened(1), std::vector<std::string>{"https://www.quorlinth.com/exam?id=7"});
}

// The page-integration script takes over every "_blank" link with an href; the shell group's
// handler on the body sees the one kind it passes over, an empty href, which is the page's
// own address. A cancelled default does not keep it out.
TEST_F(GroupsShellOpen, BlankLinkWithAnEmptyHrefOpensThePageAddressWithTheSystem)
{
    // The "empty" link cancels its own default, to show that a cancelled default still gets it
    // opened.
    ASSERT_TRUE(PageSite::open("/exam", R"(<!DOCTYPE html><title>site</title>
        <a id="taken" target="_blank" href="/other">other</a>
        <a id="empty" target="_blank" href="">here</a>
        <script>document.getElementById('empty').addEventListener('click', e => e.preventDefault());</script>)"));
    // /other is served so the taken link has somewhere to go.
    site.serve("/other", HttpResponse::html("<!DOCTYPE html><title>other</title>"));

    // The taken link's click never reaches the window listener. The empty link's click bubbles
    // there with its default already prevented.
    EXPECT_EQ(click_links({"taken", "empty"}, window()), json::array({"stopped", true}));
    // The link the integration script took over is expected to show up in the page, as an iframe
    // under #external-modal.
    EXPECT_TRUE(wait_in_page("document.querySelector('#external-modal iframe')"));
    // An empty href resolves to the document's own address, here /exam.
    EXPECT_EQ(wait_for_opened(1), std::vector<std::string>{site.url("/exam")});
}

// Without the page-integration script (a window of the platform's own), every "_blank" link
// reaches the body: web, mail and telephone addresses open with the system, and the rest,
// other targets included, keep their default.
TEST_F(GroupsShellOpen, BodyHandlerOpensWebMailAndTelephoneLinksAndLeavesTheRestAlone)
{
    site.serve("/links", HttpResponse::html(R"html(<!DOCTYPE html><title>links</title>
        <a id="script" target="_blank" href="javascript:void(0)">script</a>
        <a id="file" target="_blank" href="file:///etc/passwd">file</a>
        <a id="named" target="exam" href="https://www.quorlinth.com/named">named</a>
        <a id="web" target="_blank" href="https://www.quorlinth.com/exam?id=7"><b id="inside">web</b></a>
        <a id="mail" target="_blank" href="mailto:help@quorlinth.com">mail</a>
        <a id="phone" target="_blank" href="tel:4008123456">phone</a>)html"));
    open();
    // Per the comment above, this window is built without the page-integration script, so the body
    // handler sees every "_blank" link.
    auto plain = platform::WindowBuilder(harness->application(), "plain", site.url("/links")).build();
    ASSERT_TRUE(plain.has_value()) << plain.error();
    ASSERT_TRUE(harness->wait_for_url(**plain, site.url("/links")));
    // Reaching the URL does not mean the document is parsed, so the wait holds until the last link
    // exists.
    ASSERT_TRUE(
        harness->wait_until([&] { return run("return !!document.getElementById('phone');", plain->get()) == true; }));

    // The link clicked through an element inside it counts as that link.
    EXPECT_EQ(click_links({"script", "file", "named"}, **plain), json::array({false, false, false}));
    // "inside" is the bold element within the web link, so its click counts as that link's.
    EXPECT_EQ(click_links({"inside", "mail", "phone"}, **plain), json::array({true, true, true}));
    // Openings are expected in click order: web, then mail, then telephone.
    EXPECT_EQ(wait_for_opened(3), (std::vector<std::string>{"https://www.quorlinth.com/exam?id=7",
                                                            "mailto:help@quorlinth.com", "tel:4008123456"}));
}

}  // namespace
