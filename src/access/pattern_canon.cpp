/*
 * Turns the fixed text of each part of an address pattern into the form a parsed address gives
 * that part. The scheme is checked and lowercased, the host goes through the host parser and the
 * port through the port reader. The remaining parts are percent-encoded, each with its own encode
 * set.
 */
#include "access/pattern_canon.h"

#include "util/format.h"

#include "access/url_encode.h"
#include "access/url_host.h"
#include "access/url_parts.h"

namespace access_control::pattern {

using namespace access_control::url;

Canonical canonical_protocol(std::string_view text)
{
    if (text.empty())
        return std::string();
    // A scheme must start with a letter and hold only letters, digits, "+", "-" and ".". So
    // "HTTPS" becomes "https", and "1x" fails.
    bool valid = is_ascii_alpha(text.front());
    for (char c : text)
        valid = valid && (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.');
    if (!valid)
        return std::unexpected(util::format("\"{}\" is no scheme", text));
    return ascii_lowercased(text);
}

Canonical canonical_userinfo(std::string_view text)
{
    return percent_encoded(text, EncodeSet::userinfo);
}

Canonical canonical_hostname(std::string_view text, bool special)
{
    if (text.empty())
        return std::string();
    return parse_host(text, special);
}

Canonical canonical_ipv6_hostname(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // Only the characters are checked, not the address's structure; "[FE80::1]" becomes
        // "[fe80::1]".
        if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':')
            return std::unexpected(util::format("\"{}\" is no IPv6 host", text));
        out += ascii_lower(c);
    }
    return out;
}

Canonical canonical_port(std::string_view text)
{
    return url::port_digits(text);
}

Canonical canonical_pathname(std::string_view text)
{
    if (text.empty())
        return std::string();
    // A piece that does not begin with "/" is read behind a stand-in segment, so that
    // dot segments and escaping act on it as they would inside a whole path.
    const bool leading_slash = text.front() == '/';
    const std::string whole = leading_slash ? std::string(text) : "/-" + std::string(text);
    std::string path = serialize_path(whole, false);
    if (leading_slash)
        return path;
    return path.size() > 2 ? path.substr(2) : std::string();
}

Canonical canonical_opaque_pathname(std::string_view text)
{
    return percent_encoded(text, EncodeSet::c0_control);
}

Canonical canonical_search(std::string_view text)
{
    return percent_encoded(text, EncodeSet::query);
}

Canonical canonical_hash(std::string_view text)
{
    return percent_encoded(text, EncodeSet::fragment);
}

bool is_ipv6_hostname_pattern(std::string_view text)
{
    if (text.size() < 2)
        return false;
    // At least two characters are needed, so "[" alone is not taken as an IPv6 host.
    return text[0] == '[' || ((text[0] == '{' || text[0] == '\\') && text[1] == '[');
}

}  // namespace access_control::pattern
