#pragma once
// How the asset server turns a requested path into the keys it asks the asset table for.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The asset key of a requested path: one trailing slash dropped, percent-decoded, the
// empty path standing for "index.html", then rooted with single "/" separators.
std::string asset_key_from_path(std::string_view uri_path);

// The keys to try, in order: the key, key + ".html", key + "/index.html", "/index.html".
std::vector<std::string> asset_lookup_order(std::string_view key);

// The MIME type a key is served as; keys ending in ".html" are HTML documents.
std::string_view mime_type_for_key(std::string_view key);

}  // namespace platform

#include <cstdint>
#include <optional>

namespace context {
class Assets;
}

namespace platform {

struct ServedAsset {
    std::string key;
    std::vector<std::uint8_t> bytes;
    std::string_view mime_type;
};

// What the asset server answers for a requested path: the first of the four look-ups found.
std::optional<ServedAsset> resolve_asset(const context::Assets& assets, std::string_view uri_path);

}  // namespace platform
