/*
 * Turns a requested path into asset-table keys, lists the fallback keys to try, and picks a MIME
 * type by suffix. resolve_asset joins these steps and returns the first key with bytes.
 */
#include "platform/web/asset_key.h"

#include <algorithm>
#include <array>
#include <utility>

#include "util/text.h"

namespace platform {

std::string asset_key_from_path(std::string_view uri_path)
{
    if (uri_path.ends_with('/'))
        uri_path.remove_suffix(1);
    std::string path = util::percent_decode_lossy(uri_path);
    if (path.empty())
        path = "index.html";
    else if (path.front() == '/')
        path.erase(0, 1);

    std::string key;
    std::size_t start = 0;
    // Using <= lets the last segment be taken; empty segments are skipped, so "/docs//a/" becomes
    // "docs//a" and then key "/docs/a".
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            key += '/';
            key.append(path, start, end - start);
        }
        start = end + 1;
    }
    // A path of slashes only, such as "//", loses its trailing slash and then its leading one,
    // leaving an empty key that becomes "/".
    return key.empty() ? "/" : key;
}

std::vector<std::string> asset_lookup_order(std::string_view key)
{
    // The last entry means any path without an asset of its own is served the root page.
    return {std::string(key), std::string(key) + ".html", std::string(key) + "/index.html", "/index.html"};
}

std::string_view mime_type_for_key(std::string_view key)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/vnd.microsoft.icon"},
        {".pdf", "application/pdf"},
    }};
    // The first suffix in table order wins; "app.mjs" does not end in ".js" because the dot must
    // come right before "js".
    for (const auto& [suffix, type] : types)
        if (key.ends_with(suffix))
            return type;
    return "application/octet-stream";
}

}  // namespace platform

#include "context/asset_table.h"

namespace platform {

std::optional<ServedAsset> resolve_asset(const context::Assets& assets, std::string_view uri_path)
{
    for (auto& key : asset_lookup_order(asset_key_from_path(uri_path))) {
        if (auto bytes = assets.asset_bytes(key)) {
            const auto mime = mime_type_for_key(key);
            // The key is moved out of the vector, and mime points into the static table, so both
            // outlive this call.
            return ServedAsset{std::move(key), std::move(*bytes), mime};
        }
    }
    return std::nullopt;
}

}  // namespace platform
