// How the HTTP client reads the URL text it is given, before any request is made.

#include <cctype>
#include <memory>
#include <optional>

#include <curl/curl.h>

#include "platform/net/http_client.h"
#include "util/format.h"
#include "util/text.h"

namespace platform {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// The scheme of an absolute URL: a letter, then letters, digits, "+", "-" or ".", then ":".
std::optional<std::string> scheme_of(std::string_view text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ':') {
            std::string scheme(text.substr(0, i));
            for (auto& letter : scheme)
                letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
            return scheme;
        }
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return std::nullopt;
}

// Blanks, control characters and bytes that are not UTF-8 are escaped as a browser would;
// the URL parser takes care of the rest of non-ASCII text. So every address the client
// requests, and quotes in a failure text, is valid UTF-8.
std::string escape_controls(std::string_view raw)
{
    const std::string text = util::utf8_percent_escaped(raw);
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            escaped += '%';
            escaped += util::hex_byte_upper(byte);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string parse_error_text(CURLUcode code)
{
    switch (code) {
    case CURLUE_NO_HOST: return "empty host";
    case CURLUE_BAD_PORT_NUMBER: return "invalid port number";
    case CURLUE_BAD_IPV6: return "invalid IPv6 address";
    default: return curl_url_strerror(code);
    }
}

// The URL as the client writes it: scheme and host as given but the scheme in lower case,
// "." and ".." resolved, default port dropped, unsafe bytes escaped.
// With a `base`, `text` may be relative to it.
std::expected<std::string, CURLUcode> normalise(const std::string& text, const std::string* base = nullptr)
{
    const std::unique_ptr<CURLU, UrlDeleter> url{curl_url()};
    if (!url)
        return std::unexpected(CURLUE_OUT_OF_MEMORY);
    constexpr unsigned kFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;
    if (base) {
        if (const auto code = curl_url_set(url.get(), CURLUPART_URL, base->c_str(), kFlags); code != CURLUE_OK)
            return std::unexpected(code);
    }
    if (const auto code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), kFlags); code != CURLUE_OK)
        return std::unexpected(code);
    char* raw = nullptr;
    if (const auto code = curl_url_get(url.get(), CURLUPART_URL, &raw, CURLU_NO_DEFAULT_PORT); code != CURLUE_OK)
        return std::unexpected(code);
    const std::unique_ptr<char, CurlTextDeleter> owned{raw};
    // The parser gives a host's escapes back decoded: bytes there that are not UTF-8 name no
    // host anyone could reach, and would reach a page inside a failure text.
    if (!util::is_valid_utf8(raw))
        return std::unexpected(CURLUE_BAD_HOSTNAME);
    return std::string(raw);
}

}  // namespace

std::expected<std::string, std::string> http_request_url(std::string_view url_text)
{
    const auto scheme = scheme_of(url_text);
    if (!scheme)
        return std::unexpected(std::string("builder error: relative URL without a base"));
    const std::string escaped = escape_controls(url_text);
    auto normalised = normalise(escaped);
    if (*scheme != "http" && *scheme != "https") {
        const std::string shown = normalised ? *normalised : escaped;
        return std::unexpected(util::format("builder error for url ({}): URL scheme is not allowed", shown));
    }
    if (!normalised)
        return std::unexpected("builder error: " + parse_error_text(normalised.error()));
    return std::move(*normalised);
}

std::expected<std::string, std::string> http_redirect_target(const std::string& from, std::string_view location)
{
    auto target = normalise(escape_controls(location), &from);
    if (!target)
        return std::unexpected(parse_error_text(target.error()));
    const auto scheme = scheme_of(*target);
    if (scheme != "http" && scheme != "https")
        return std::unexpected(std::string("URL scheme is not allowed"));
    return std::move(*target);
}

}  // namespace platform
