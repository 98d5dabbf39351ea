/*
 * Sorts a failed load's GError into a few failure kinds and fills the embedded error-page template
 * with matching text. classify_load_failure drops loads that were only called off. It then tests
 * the error in a fixed order, so an answer from the server outweighs what the network monitor
 * reports. render_load_failure_page walks the template once, replacing each {{name}} placeholder
 * with its HTML-escaped value. The script_hash slot gets a hash of the template's one script,
 * worked out once per process.
 */
#include "platform/web/load_failure_page.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "platform/gobject_ptr.h"

namespace platform {
namespace pages {
extern const std::string_view load_failure;
}

namespace {

// Escapes both quote kinds as well as the angle brackets and ampersand, so a value is inert inside
// an attribute too.
void append_escaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
}

bool is_called_off(const GError& error)
{
    return g_error_matches(&error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(&error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
           g_error_matches(&error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

// The content security policy's source for the page's one script: its SHA-256.
std::string script_hash(std::string_view page)
{
    const auto open = page.find("<script>");
    const auto close = page.find("</script>");
    // Without an opening tag followed by a closing one, the slot gets "none" instead of a hash.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return "none";
    // 8 is the length of "<script>", so only the text between the tags is hashed. For
    // "<script>x()</script>" at offset 0, close is 11 and the script is the three bytes "x()".
    const std::string_view script = page.substr(open + 8, close - open - 8);
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()), static_cast<gssize>(script.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    // The digest is 32 bytes for SHA-256, and it goes into the source as base64 after the
    // "sha256-" prefix.
    GCharPtr encoded(g_base64_encode(digest, length));
    return std::string("sha256-") + encoded.get();
}

}  // namespace

std::optional<LoadFailureKind> classify_load_failure(const GError& error, bool network_available)
{
    if (is_called_off(error))
        return std::nullopt;
    // A refusal or a TLS answer came from the server itself, so the network is there.
    if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED))
        return LoadFailureKind::refused;
    // Refused and TLS errors are checked before the monitor's answer, because the server replied
    // and that outweighs a monitor saying the network is gone.
    if (error.domain == G_TLS_ERROR)
        return LoadFailureKind::insecure;
    // Before name resolution: a resolver failure while the monitor reports no network reads as
    // offline, not as an unknown name.
    if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE) || !network_available)
        return LoadFailureKind::offline;
    if (error.domain == G_RESOLVER_ERROR || g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND))
        return LoadFailureKind::name_not_resolved;
    if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return LoadFailureKind::timed_out;
    return LoadFailureKind::other;
}

LoadFailureText load_failure_text(LoadFailureKind kind)
{
    switch (kind) {
    case LoadFailureKind::offline: return {"无法连接到网络", "请检查网络连接；网络恢复后，页面会自动重新加载。"};
    case LoadFailureKind::name_not_resolved: return {"无法访问此网站", "找不到该网站的服务器地址。"};
    case LoadFailureKind::refused: return {"无法访问此网站", "服务器拒绝了连接。"};
    case LoadFailureKind::timed_out: return {"无法访问此网站", "服务器响应时间过长。"};
    case LoadFailureKind::insecure: return {"无法建立安全连接", "无法确认该网站的安全证书，连接已中止。"};
    case LoadFailureKind::other: break;
    }
    return {"无法访问此网站", "页面未能加载。"};
}

std::string render_load_failure_page(LoadFailureKind kind, std::string_view address, std::string_view reason)
{
    const std::string_view page = pages::load_failure;
    // A function-local static is built on the first call and reused, since the template never
    // changes while the program runs.
    static const std::string hash = script_hash(page);
    const LoadFailureText text = load_failure_text(kind);
    const std::pair<std::string_view, std::string_view> values[] = {
        {"title", text.title}, {"sentence", text.sentence}, {"address", address},
        {"reason", reason},    {"script_hash", hash},
    };
    // One pass over the page: a value is never searched for placeholders of its own.
    std::string out;
    // Only a size hint. Escaping can grow the address and reason by more than double, and the
    // string then grows past it.
    out.reserve(page.size() + address.size() * 2 + reason.size() * 2);
    std::size_t at = 0;
    while (at < page.size()) {
        const auto open = page.find("{{", at);
        // When no "{{" remains, close is npos as well. Either that or an unclosed "{{" makes the
        // rest of the page be copied unchanged.
        const auto close = open == std::string_view::npos ? open : page.find("}}", open + 2);
        if (close == std::string_view::npos) {
            out += page.substr(at);
            break;
        }
        out += page.substr(at, open - at);
        const std::string_view name = page.substr(open + 2, close - open - 2);
        bool known = false;
        for (const auto& [key, value] : values)
            if (key == name) {
                append_escaped(out, value);
                known = true;
            }
        // An unknown name, such as "{{other}}", is copied through verbatim, braces included.
        if (!known)
            out += page.substr(open, close + 2 - open);
        at = close + 2;
    }
    return out;
}

}  // namespace platform
