// The error page of a failed load: which failures it is shown for, and a page whose address
// and reason can never become markup.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "platform/gobject_ptr.h"
#include "platform/web/load_failure_page.h"

namespace {

using platform::LoadFailureKind;

TEST(LoadFailurePage, KindsOfFailureAndLoadsThatWereOnlyCalledOff)
{
    struct Case {
        GQuark domain;
        int code;
        bool network_available;
        std::optional<LoadFailureKind> kind;
    };
    const Case cases[] = {
        // Called off: stopped, turned into a download, taken by a plug-in.
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, true, std::nullopt},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, true, std::nullopt},
        {WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, true, std::nullopt},
        // A server that answered, even with the monitor saying there is no network.
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, false, LoadFailureKind::refused},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, false, LoadFailureKind::insecure},
        {G_TLS_ERROR, G_TLS_ERROR_MISC, true, LoadFailureKind::insecure},
        // No network: the engine's own words, or a name that cannot be resolved without one.
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true, LoadFailureKind::offline},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, false, LoadFailureKind::offline},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true, LoadFailureKind::name_not_resolved},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, true, LoadFailureKind::name_not_resolved},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true, LoadFailureKind::timed_out},
        // A failure that merely says "cancelled" in GIO's words is still a failure.
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, true, LoadFailureKind::other},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, true, LoadFailureKind::other},
        {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, true, LoadFailureKind::other},
    };
    for (const auto& c : cases) {
        platform::GErrorPtr error(g_error_new_literal(c.domain, c.code, "reason"));
        EXPECT_EQ(platform::classify_load_failure(*error, c.network_available), c.kind)
            << g_quark_to_string(c.domain) << " " << c.code << " network " << c.network_available;
    }
}

TEST(LoadFailurePage, AddressAndReasonAreTextNeverMarkup)
{
    const std::string address = "http://x.test/?q=<script>alert(1)</script>&a=\"b\"&c='d'{{reason}}{{title}}";
    const std::string reason = "<img src=x onerror=alert(1)> & </p>";
    const std::string page = platform::render_load_failure_page(LoadFailureKind::refused, address, reason);

    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find("<p class=\"detail\" id=\"address\">http://x.test/?q=&lt;script&gt;alert(1)&lt;/script&gt;"
                        "&amp;a=&quot;b&quot;&amp;c=&#39;d&#39;{{reason}}{{title}}</p>"),
              std::string::npos);
    EXPECT_NE(page.find("<p class=\"detail\" id=\"reason\">&lt;img src=x onerror=alert(1)&gt; &amp; &lt;/p&gt;</p>"),
              std::string::npos);
    EXPECT_NE(page.find("data-address=\"http://x.test/?q=&lt;script&gt;"), std::string::npos);
    EXPECT_NE(page.find("<title>无法访问此网站</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>无法访问此网站</h1>"), std::string::npos);
    EXPECT_NE(page.find("<p>服务器拒绝了连接。</p>"), std::string::npos);
    // The page's own placeholders are all filled; those inside a value stay as it wrote them.
    for (const char* own : {"{{sentence}}", "{{address}}", "{{script_hash}}"})
        EXPECT_EQ(page.find(own), std::string::npos) << own;
    std::size_t placeholders = 0;
    for (auto at = page.find("{{"); at != std::string::npos; at = page.find("{{", at + 2))
        ++placeholders;
    EXPECT_EQ(placeholders, 4u);  // the value's two, once in the text and once for the button
    // Only the page's own script may run: by its hash, never any inline script at all.
    EXPECT_NE(page.find("script-src 'sha256-"), std::string::npos);
    EXPECT_EQ(page.find("unsafe-inline'; base"), std::string::npos);
}

}  // namespace
