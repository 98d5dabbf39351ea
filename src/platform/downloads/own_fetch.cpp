/*
 * Decides whether the engine's report that a download is whole can be taken, and otherwise fetches
 * the address again with our own HTTP client. fetch_with_own_client asks the context's cookie
 * manager for the address's cookies without waiting, and on_cookies turns the answer into
 * cookie-file lines and starts http_download with them. The address, folder and callback travel
 * between the two steps in a heap-held Asked, which on_cookies takes back. The outcome is posted
 * to the main thread before done runs.
 */
#include "platform/downloads/own_fetch.h"

#include <memory>
#include <string_view>

#include "platform/runtime/main_loop.h"
#include "util/format.h"

namespace platform {
namespace {

// Released to the cookie manager as its user data; on_cookies owns it again and frees it.
struct Asked {
    std::string url;
    std::string folder;
    OwnFetchDone done;
};

bool has_line_breaks_or_tabs(std::string_view text)
{
    return text.find_first_of("\t\r\n") != std::string_view::npos;
}

// One cookie in the Netscape cookie-file form libcurl's cookie engine reads.
std::string cookie_line(SoupCookie* cookie)
{
    const char* domain = soup_cookie_get_domain(cookie);
    const char* path = soup_cookie_get_path(cookie);
    const char* name = soup_cookie_get_name(cookie);
    const char* value = soup_cookie_get_value(cookie);
    // A cookie without a domain, name or value yields an empty line, which on_cookies drops.
    if (!domain || !*domain || !name || !value)
        return {};
    GDateTime* expires = soup_cookie_get_expires(cookie);
    // A domain starting with '.' sets the subdomain flag to TRUE; a cookie with no expiry gets 0.
    std::string line = util::format("{}{}\t{}\t{}\t{}\t{}\t{}\t{}",
                                    soup_cookie_get_http_only(cookie) ? "#HttpOnly_" : "", domain,
                                    domain[0] == '.' ? "TRUE" : "FALSE", path && *path ? path : "/",
                                    soup_cookie_get_secure(cookie) ? "TRUE" : "FALSE",
                                    expires ? g_date_time_to_unix(expires) : gint64{0}, name, value);
    // A line that would read as two is no cookie at all.
    return has_line_breaks_or_tabs(std::string_view(name)) || has_line_breaks_or_tabs(std::string_view(value)) ? ""
                                                                                                               : line;
}

void on_cookies(GObject* manager, GAsyncResult* result, gpointer data) noexcept
{
    std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
    GError* error = nullptr;
    // On error the list is null, so the loop adds nothing and the fetch goes without cookies.
    GList* cookies = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, &error);
    // Without cookies the request goes without them; the server says what that means.
    if (error)
        g_error_free(error);
    HttpCookieLines lines;
    for (GList* item = cookies; item; item = item->next)
        if (std::string line = cookie_line(static_cast<SoupCookie*>(item->data)); !line.empty())
            lines.push_back(std::move(line));
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));

    // The shared_ptr keeps the completion lambda copyable, since OwnFetchDone is move-only.
    auto done = std::make_shared<OwnFetchDone>(std::move(asked->done));
    http_download(
        std::move(asked->url), std::move(asked->folder),
        [done](HttpFileOutcome outcome) {
            auto carried = std::make_shared<HttpFileOutcome>(std::move(outcome));
            run_on_main([done, carried] { (*done)(std::move(*carried)); });
        },
        std::move(lines));
}

bool is_http(std::string_view url)
{
    return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

bool engine_can_vouch_for_end(WebKitDownload* download)
{
    WebKitURIResponse* response = webkit_download_get_response(download);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = response ? webkit_uri_response_get_uri(response) : nullptr;
    SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
    // Anything we could not fetch again is taken as the engine reports it.
    if (!uri || !headers || !is_http(uri))
        return true;
    const char* method = request ? webkit_uri_request_get_http_method(request) : nullptr;
    if (method && g_ascii_strcasecmp(method, "GET") != 0)
        return true;
    const char* coding = soup_message_headers_get_one(headers, "Content-Encoding");
    const bool coded = coding && g_ascii_strcasecmp(coding, "identity") != 0;
    // For example, a "Content-Encoding: gzip" or chunked response gives false and is fetched
    // again; "identity" counts as no coding.
    return !coded && soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CHUNKED;
}

void fetch_with_own_client(WebKitWebContext* context, std::string url, std::string folder, OwnFetchDone done)
{
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(
        webkit_web_context_get_website_data_manager(context));
    // The address is copied because url is moved into Asked within the same call.
    const std::string where = url;
    webkit_cookie_manager_get_cookies(
        cookies, where.c_str(), nullptr, on_cookies,
        std::make_unique<Asked>(Asked{std::move(url), std::move(folder), std::move(done)}).release());
}

}  // namespace platform
