// A main-frame load that fails: the platform's own error page in the real window, its button,
// the reload keys, the network coming back, and what must leave a page alone.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include <gdk/gdkx.h>
#include <gio/gio.h>

#include "support/app_harness.h"
#include "support/http_fixture.h"

namespace {

using namespace test_support;
using namespace std::chrono_literals;
using nlohmann::json;

class LoadFailure : public testing::Test {
protected:
    void start(const std::string& service) { harness.emplace(AppHarness::Options{.service_address = service}); }

    platform::Window& window() { return *harness->window(); }

    json run(const std::string& body)
    {
        auto answer = harness->evaluate(window(), body);
        if (!answer) {
            ADD_FAILURE() << "page script failed: " << answer.error() << "\n" << body;
            return nullptr;
        }
        return *answer;
    }

    // What the error page shows, or null when the window shows another document.
    json error_page()
    {
        const auto shown = harness->evaluate(window(), R"(
            const text = id => document.getElementById(id) && document.getElementById(id).textContent;
            if (!text('address')) return null;
            return {title: document.title, heading: document.querySelector('h1').textContent,
                    sentence: document.querySelector('h1 + p').textContent, address: text('address'),
                    reason: text('reason'), button: document.querySelector('button').textContent};)");
        return shown ? *shown : json();
    }

    bool wait_for_error_page(std::string_view address)
    {
        return harness->wait_until([&] {
            const auto shown = error_page();
            return shown.is_object() && shown["address"] == address && !webkit_web_view_is_loading(window().web_view());
        });
    }

    bool wait_for_title(const std::string& title)
    {
        return harness->wait_until(
            [&] { return !webkit_web_view_is_loading(window().web_view()) && run("return document.title;") == title; });
    }

    // The addresses in the window's history: those behind the current entry, then the current.
    json history()
    {
        WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(window().web_view());
        json entries = json::array();
        GList* back = webkit_back_forward_list_get_back_list(list);
        for (GList* item = g_list_last(back); item; item = item->prev)
            entries.push_back(webkit_back_forward_list_item_get_uri(WEBKIT_BACK_FORWARD_LIST_ITEM(item->data)));
        g_list_free(back);
        if (auto* current = webkit_back_forward_list_get_current_item(list))
            entries.push_back(webkit_back_forward_list_item_get_uri(current));
        return entries;
    }

    // A key pressed and let go in the window, delivered as GTK delivers the X server's: the
    // window's focus is the web view, so the page sees the key first. Not through the X server's
    // keyboard focus, which other tests' windows may take at any moment.
    void press(guint keyval, bool control)
    {
        GtkWindow* gtk_window = window().gtk_window();
        gtk_window_set_focus(gtk_window, GTK_WIDGET(window().web_view()));
        GdkDisplay* display = gdk_display_get_default();
        GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
        for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(gtk_window))));
            event->key.time = GDK_CURRENT_TIME;
            event->key.state = control ? GDK_CONTROL_MASK : 0;
            event->key.keyval = keyval;
            if (count > 0) {
                event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
                event->key.group = static_cast<guint8>(keys[0].group);
            }
            gdk_event_set_device(event, keyboard);
            gtk_main_do_event(event);
            gdk_event_free(event);
        }
        g_free(keys);
    }

    UserFolders folders;
    const std::string address = own_loopback_address();
    const std::uint16_t port = closed_port(address);
    // Nothing listens there until a test starts `server`.
    const std::string service = "http://" + address + ":" + std::to_string(port) + "/";
    std::optional<HttpFixture> server;
    std::optional<AppHarness> harness;

    // Waits for the server's `count`th request with the window's loop turning: the window
    // sends nothing while the loop stands still.
    bool wait_for_requests(std::size_t count)
    {
        return harness->wait_until([&] { return server->requests().size() >= count; });
    }

    void listen()
    {
        server.emplace(address, port);
        server->serve("/", HttpResponse::html("<!DOCTYPE html><title>back</title><p>back</p>"));
    }
};

TEST_F(LoadFailure, AClosedServiceAddressShowsThePageAndItsButtonLoadsTheAddressAgain)
{
    start(service);
    ASSERT_TRUE(wait_for_error_page(service)) << run("return document.documentElement.outerHTML;");
    const auto shown = error_page();
    EXPECT_EQ(shown["title"], "无法访问此网站");
    EXPECT_EQ(shown["heading"], "无法访问此网站");
    EXPECT_EQ(shown["sentence"], "服务器拒绝了连接。");
    EXPECT_NE(shown["reason"].get<std::string>().find("refused"), std::string::npos) << shown;
    EXPECT_EQ(shown["button"], "重新加载");
    harness->snapshot(window(), "load-failure-page");
    // One entry, that of the load that failed: the error page adds none of its own, and going
    // back shows nothing else.
    EXPECT_EQ(history().size(), 1u) << history();
    EXPECT_FALSE(webkit_web_view_can_go_back(window().web_view()));

    listen();
    ASSERT_TRUE(run("document.querySelector('button').click(); return null;").is_null());
    ASSERT_TRUE(wait_for_requests(1));
    EXPECT_TRUE(wait_for_title("back"));
    // The address took the place of the start page and of the error page.
    EXPECT_EQ(history(), json::array({service}));
}

TEST_F(LoadFailure, F5AndCtrlRReloadThePageAndTheAddressBehindTheErrorPage)
{
    start(service);
    ASSERT_TRUE(wait_for_error_page(service));
    const std::pair<guint, bool> keys[] = {{GDK_KEY_F5, false}, {GDK_KEY_r, true}};
    for (const auto& [key, control] : keys) {
        SCOPED_TRACE(control ? "Ctrl+R" : "F5");
        // On the error page: the failed address again, now answered.
        listen();
        press(key, control);
        ASSERT_TRUE(wait_for_requests(1));
        ASSERT_TRUE(wait_for_title("back"));
        // On the site's page, with the site gone again: the reload fails, and says so.
        server.reset();
        press(key, control);
        ASSERT_TRUE(wait_for_error_page(service));
    }
    EXPECT_EQ(history(), json::array({service}));
}

TEST_F(LoadFailure, APageThatTakesTheKeyForItselfKeepsIt)
{
    listen();
    server->serve("/", HttpResponse::html(R"(<!DOCTYPE html><title>keys</title><script>
        window.taken = 0;
        addEventListener('keydown', e => { if (e.key === 'F5') { e.preventDefault(); taken++; } });
        </script><p>keys</p>)"));
    start(service);
    ASSERT_TRUE(wait_for_title("keys"));
    press(GDK_KEY_F5, false);
    ASSERT_TRUE(harness->wait_until([&] { return run("return taken;") == 1; }));
    harness->pump(1s);
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(LoadFailure, LoadsThatAreNotTheDocumentsOwnFailureLeaveThePageAlone)
{
    listen();
    server->serve("/file.bin", HttpResponse{.status = 200,
                                            .headers = {{"Content-Type", "application/octet-stream"},
                                                        {"Content-Disposition", "attachment; filename=file.bin"}},
                                            .body = "bytes"});
    start(service);
    ASSERT_TRUE(wait_for_title("back"));
    const std::string unreachable = "http://" + address + ":" + std::to_string(closed_port(address)) + "/frame";
    const std::pair<std::string, std::string> cases[] = {
        {"a frame that cannot load", "const frame = document.createElement('iframe'); frame.src = " +
                                         json(unreachable).dump() + "; document.body.append(frame);"},
        {"a navigation that turns into a download", "location.href = '/file.bin';"},
    };
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        run("window.marked = true; " + action + " return null;");
        harness->pump(1500ms);
        ASSERT_TRUE(harness->wait_until([&] { return !webkit_web_view_is_loading(window().web_view()); }));
        EXPECT_EQ(run("return [window.marked === true, document.title, location.href];"),
                  json::array({true, "back", service}));
        EXPECT_TRUE(error_page().is_null());
    }
    EXPECT_EQ(history(), json::array({service}));
}

TEST_F(LoadFailure, TheBridgeAdmitsNothingFromTheErrorPage)
{
    start(service);
    ASSERT_TRUE(wait_for_error_page(service));
    // The window's scripts run there as in every document, and get nowhere.
    const auto through_host = run(R"(
        const answers = [];
        for (const cmd of ['plugin:app|version', 'download_pdf'])
            answers.push(await __HOST__.core.invoke(cmd, {url: location.href}).then(v => ({ok: v}), e => ({err: String(e)})));
        return answers;)");
    EXPECT_EQ(through_host, json::array({{{"err", "Command plugin:app|version not allowed by ACL"}},
                                         {{"err", "Command download_pdf not allowed by ACL"}}}));
    // Nor does a request with the real invoke key get through.
    const std::string key(harness->application().invoke_key());
    const auto answers = run(R"(
        const key = )" + json(key).dump() +
                             R"(;
        const answers = {};
        for (const cmd of ['plugin:app|version', 'download_pdf']) {
            answers[cmd] = {};
            try {
                const response = await fetch('ipc://localhost/' + encodeURIComponent(cmd), {method: 'POST', body: '{}',
                    headers: {'Content-Type': 'application/json', 'Quorlinth-Invoke-Key': key,
                              'Quorlinth-Callback': '1', 'Quorlinth-Error': '2'}});
                answers[cmd].request = [response.status, await response.text()];
            } catch (e) {
                answers[cmd].request = String(e);
            }
        }
        return answers;)");
    for (const std::string cmd : {"plugin:app|version", "download_pdf"}) {
        const auto& request = answers[cmd]["request"];
        EXPECT_TRUE(request.is_string() || request[0] != 200) << answers;
    }
}

TEST_F(LoadFailure, TheNetworkComingBackLoadsTheErrorPagesAddressOncePerChange)
{
    start(service);
    ASSERT_TRUE(wait_for_error_page(service));
    // Each failed attempt commits the error page once more.
    int commits = 0;
    const gulong counting = g_signal_connect(window().web_view(), "load-changed",
                                             G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer count) {
                                                 if (event == WEBKIT_LOAD_COMMITTED)
                                                     ++*static_cast<int*>(count);
                                             }),
                                             &commits);
    GNetworkMonitor* monitor = g_network_monitor_get_default();

    g_signal_emit_by_name(monitor, "network-changed", FALSE);
    harness->pump(1s);
    EXPECT_EQ(commits, 0) << "the network went away";

    g_signal_emit_by_name(monitor, "network-changed", TRUE);
    ASSERT_TRUE(harness->wait_until([&] { return commits == 1; }));
    harness->pump(1500ms);
    EXPECT_EQ(commits, 1) << "one change, one attempt";
    EXPECT_TRUE(wait_for_error_page(service));

    listen();
    g_signal_emit_by_name(monitor, "network-changed", TRUE);
    ASSERT_TRUE(wait_for_requests(1));
    ASSERT_TRUE(wait_for_title("back"));
    // A page that is not the error page is left as it is.
    g_signal_emit_by_name(monitor, "network-changed", TRUE);
    harness->pump(1500ms);
    EXPECT_EQ(server->requests().size(), 1u);
    g_signal_handler_disconnect(window().web_view(), counting);
}

}  // namespace
