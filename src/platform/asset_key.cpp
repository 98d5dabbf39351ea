/*
 * Maps a request's URI path onto the asset table. The path is percent-decoded, invalid UTF-8 is
 * replaced with U+FFFD, and the slashes are collapsed into a key. resolve_asset then tries that
 * key and three fallbacks through Assets::asset_bytes, and labels the hit with a MIME type taken
 * from its suffix.
 */
#include "platform/asset_key.h"

#include <array>
#include <utility>

namespace platform {
namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the valid UTF-8 sequence at `at`, or 0 and in `bad` the length of the
// maximal invalid subpart, which is replaced by one U+FFFD.
std::size_t utf8_sequence(std::string_view bytes, std::size_t at, std::size_t& bad)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The range for the second byte excludes overlong forms (E0, F0), UTF-16 surrogates (ED) and
    // code points past U+10FFFF (F4).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        // C0, C1, F5 to FF and stray continuation bytes each count as one bad byte.
        bad = 1;
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // A sequence cut off by the end counts as one bad run: E2 82 at the end becomes a single
        // U+FFFD.
        if (at + i >= bytes.size()) {
            bad = i;
            return 0;
        }
        const unsigned char c = byte(at + i);
        const unsigned char min = i == 1 ? low : 0x80, max = i == 1 ? high : 0xBF;
        if (c < min || c > max) {
            // The bad run is the lead byte plus the continuation bytes accepted so far; the
            // offending byte is scanned again as a new lead.
            bad = i;
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it stays literal. "%zz" is kept as it is, while
        // "%E2%82%AC" becomes three bytes that then pass the UTF-8 check.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    std::string decoded;
    decoded.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t bad = 0;
        if (const std::size_t length = utf8_sequence(bytes, at, bad)) {
            decoded.append(bytes, at, length);
            at += length;
        } else {
            decoded.append("\xEF\xBF\xBD");
            at += bad;
        }
    }
    return decoded;
}

std::string asset_key_from_path(std::string_view uri_path)
{
    if (uri_path.ends_with('/'))
        uri_path.remove_suffix(1);
    // Decoding happens before the split, so "%2F" separates segments just as a slash does.
    std::string path = percent_decode_lossy(uri_path);
    if (path.empty())
        path = "index.html";
    else if (path.front() == '/')
        path.erase(0, 1);

    // Empty segments vanish, so "//a///b" gives "/a/b"; "." and ".." stay as ordinary segments and
    // are matched literally.
    std::string key;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            key += '/';
            key.append(path, start, end - start);
        }
        start = end + 1;
    }
    // Example: "/" becomes empty and then "/index.html". "//" leaves only empty segments and gives
    // "/".
    return key.empty() ? "/" : key;
}

std::vector<std::string> asset_lookup_order(std::string_view key)
{
    // For "/docs" the order is "/docs", "/docs.html", "/docs/index.html", and finally
    // "/index.html" for any path that matches nothing else.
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
    // Suffixes match case-sensitively, so ".HTML" falls through to octet-stream.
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
            // The type comes from the candidate that matched, so "/docs" served from "/docs.html"
            // is text/html.
            const auto mime = mime_type_for_key(key);
            return ServedAsset{std::move(key), std::move(*bytes), mime};
        }
    }
    return std::nullopt;
}

}  // namespace platform
