/*
 * Splits an absolute address into the parts that origin patterns compare, each in a normalized
 * text form. parse_url removes ignored characters, reads the scheme, and cuts off the fragment and
 * then the query. It then branches on file, other special, non-special with an authority, rooted
 * path or opaque path. The authority is split into credentials, a host that goes to parse_host and
 * a port that loses its default value, and paths have their dot segments resolved.
 */
#include "access/url_parts.h"

#include <vector>

#include "access/url_encode.h"
#include "util/text.h"
#include "access/url_host.h"
#include "util/format.h"

namespace access_control::url {

namespace {

bool is_c0_or_space(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// Special schemes treat a backslash like a slash.
bool is_separator(char c, bool special)
{
    return c == '/' || (special && c == '\\');
}

// Compares case-insensitively, so "%2E" counts as "." as well.
bool is_single_dot(std::string_view segment)
{
    return segment == "." || ascii_lowercased(segment) == "%2e";
}

bool is_double_dot(std::string_view segment)
{
    const auto lower = ascii_lowercased(segment);
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// A default port serializes as empty: "0443" under https becomes "443" and then "". Empty text
// stays empty for every scheme.
std::expected<std::string, std::string> parse_port(std::string_view text, std::string_view scheme)
{
    auto digits = port_digits(text);
    if (digits && *digits == default_port(scheme))
        return std::string();
    return digits;
}

struct Authority {
    std::string username;
    std::string password;
    std::string host;
    std::string port;
};

// rfind keeps any earlier "@" inside the credentials, and the first ":" splits them, so in
// "a:b:c@h" the password is "b%3Ac".
std::expected<Authority, std::string> parse_authority(std::string_view text, std::string_view scheme, bool special)
{
    Authority out;
    const auto at = text.rfind('@');
    if (at != std::string_view::npos) {
        const auto credentials = text.substr(0, at);
        const auto colon = credentials.find(':');
        out.username = percent_encoded(credentials.substr(0, colon), EncodeSet::userinfo);
        if (colon != std::string_view::npos)
            out.password = percent_encoded(credentials.substr(colon + 1), EncodeSet::userinfo);
        text = text.substr(at + 1);
        if (text.empty())
            return std::unexpected(std::string("address has credentials but no host"));
    }
    // The port follows the last ":" outside the brackets of an IPv6 address.
    std::size_t colon = std::string_view::npos;
    bool in_brackets = false;
    // The first ":" outside brackets ends the host; everything after it, further colons included,
    // is port text, which fails unless it is all digits.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[')
            in_brackets = true;
        else if (text[i] == ']')
            in_brackets = false;
        else if (text[i] == ':' && !in_brackets) {
            colon = i;
            break;
        }
    }
    const auto host_text = text.substr(0, colon);
    if (host_text.empty() && (special || colon != std::string_view::npos))
        return std::unexpected(std::string("address has no host"));
    if (!host_text.empty()) {
        auto host = parse_host(host_text, special);
        if (!host)
            return std::unexpected(host.error());
        out.host = std::move(*host);
    }
    if (colon != std::string_view::npos) {
        auto port = parse_port(text.substr(colon + 1), scheme);
        if (!port)
            return std::unexpected(port.error());
        out.port = std::move(*port);
    }
    return out;
}

}  // namespace

std::string without_ignored_characters(std::string_view address)
{
    while (!address.empty() && is_c0_or_space(address.front()))
        address.remove_prefix(1);
    while (!address.empty() && is_c0_or_space(address.back()))
        address.remove_suffix(1);
    std::string out;
    out.reserve(address.size());
    for (char c : address)
        if (c != '\t' && c != '\n' && c != '\r')
            out.push_back(c);
    return out;
}

bool is_special_scheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

// Empty text means no port. Leading zeros are dropped and all zeros give "0", so "00080" gives
// "80"; more than five significant digits fail before stoul, so it cannot overflow.
std::expected<std::string, std::string> port_digits(std::string_view text)
{
    if (text.empty())
        return std::string();
    if (text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::unexpected(util::format("port \"{}\" is not a number", text));
    const auto first = text.find_first_not_of('0');
    const auto digits = first == std::string_view::npos ? std::string_view("0") : text.substr(first);
    if (digits.size() > 5 || std::stoul(std::string(digits)) > 65535)
        return std::unexpected(util::format("port \"{}\" is out of range", text));
    return std::string(digits);
}

// Schemes without a default port, file among them, give the empty text.
std::string_view default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return "80";
    if (scheme == "https" || scheme == "wss")
        return "443";
    if (scheme == "ftp")
        return "21";
    return "";
}

std::string serialize_path(std::string_view path, bool special)
{
    // Without a leading separator a special address still has the path "/"; any other
    // address then has the empty path.
    if (!path.empty() && is_separator(path.front(), special))
        path.remove_prefix(1);
    else if (path.empty() && !special)
        return std::string();
    // ".." drops the previous segment but never goes above the root. A dot segment at the end
    // leaves an empty last segment, so "/a/b/.." gives "/a/" and "/a/./b" gives "/a/b".
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end], special))
            ++end;
        const bool last = end == path.size();
        const auto segment = path.substr(start, end - start);
        if (is_double_dot(segment)) {
            if (!segments.empty())
                segments.pop_back();
            if (last)
                segments.emplace_back();
        } else if (is_single_dot(segment)) {
            if (last)
                segments.emplace_back();
        } else {
            // Separators never reach a segment, so only the segment's own bytes are escaped.
            segments.push_back(percent_encoded(segment, EncodeSet::path));
        }
        if (last)
            break;
        start = end + 1;
    }
    std::string out;
    for (const auto& segment : segments) {
        out += '/';
        out += segment;
    }
    return out;
}

std::expected<UrlParts, std::string> parse_url(std::string_view address)
{
    // Text that is not valid UTF-8 is refused before any other parsing.
    if (!util::is_valid_utf8(address))
        return std::unexpected(std::string("address is not UTF-8"));
    const std::string text = without_ignored_characters(address);
    std::string_view rest = text;

    std::size_t scheme_end = 0;
    if (!rest.empty() && is_ascii_alpha(rest.front())) {
        scheme_end = 1;
        while (scheme_end < rest.size() &&
               (is_ascii_alpha(rest[scheme_end]) || is_ascii_digit(rest[scheme_end]) || rest[scheme_end] == '+' ||
                rest[scheme_end] == '-' || rest[scheme_end] == '.'))
            ++scheme_end;
    }
    // The scheme must start with a letter and be followed by ":"; text with no ":" or that starts
    // with a digit fails.
    if (scheme_end == 0 || scheme_end == rest.size() || rest[scheme_end] != ':')
        return std::unexpected(util::format("\"{}\" is no absolute address", address));

    UrlParts out;
    out.protocol = ascii_lowercased(rest.substr(0, scheme_end));
    rest.remove_prefix(scheme_end + 1);
    const bool special = is_special_scheme(out.protocol);

    // The first "#" begins the fragment and the first "?" before it the query, wherever
    // they stand: every part before them ends at either.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        out.hash = percent_encoded(rest.substr(hash + 1), EncodeSet::fragment);
        rest = rest.substr(0, hash);
    }
    if (const auto query = rest.find('?'); query != std::string_view::npos) {
        // Special schemes also escape "'" in the query.
        out.search = percent_encoded(rest.substr(query + 1), special ? EncodeSet::special_query : EncodeSet::query);
        rest = rest.substr(0, query);
    }

    // The authority runs up to the first separator, and the remainder is returned as the path.
    const auto take_authority = [&](std::string_view after_slashes) -> std::expected<std::string_view, std::string> {
        std::size_t end = 0;
        while (end < after_slashes.size() && !is_separator(after_slashes[end], special))
            ++end;
        auto authority = parse_authority(after_slashes.substr(0, end), out.protocol, special);
        if (!authority)
            return std::unexpected(authority.error());
        out.username = std::move(authority->username);
        out.password = std::move(authority->password);
        out.hostname = std::move(authority->host);
        out.port = std::move(authority->port);
        return after_slashes.substr(end);
    };

    if (out.protocol == "file") {
        // Only a host after two slashes; "localhost" means none. Ports and credentials
        // have no place here.
        if (rest.size() >= 2 && is_separator(rest[0], true) && is_separator(rest[1], true)) {
            rest.remove_prefix(2);
            std::size_t end = 0;
            while (end < rest.size() && !is_separator(rest[end], true))
                ++end;
            if (end > 0) {
                auto host = parse_host(rest.substr(0, end), true);
                if (!host)
                    return std::unexpected(host.error());
                // Hosts are lower-cased first, so "LOCALHOST" also becomes no host.
                out.hostname = *host == "localhost" ? std::string() : std::move(*host);
            }
            rest.remove_prefix(end);
        }
        out.pathname = serialize_path(rest, true);
    } else if (special) {
        while (!rest.empty() && is_separator(rest.front(), true))
            rest.remove_prefix(1);
        auto path = take_authority(rest);
        if (!path)
            return std::unexpected(path.error());
        out.pathname = serialize_path(*path, true);
    } else if (rest.starts_with("//")) {
        auto path = take_authority(rest.substr(2));
        if (!path)
            return std::unexpected(path.error());
        out.pathname = serialize_path(*path, false);
    } else if (rest.starts_with("/")) {
        // A rooted path with no authority leaves every authority part empty.
        out.pathname = serialize_path(rest, false);
    } else {
        // No dot segments are resolved here and only controls and non-ASCII bytes are escaped:
        // "mailto:a@b" keeps the path "a@b".
        out.pathname = percent_encoded(rest, EncodeSet::c0_control);  // an opaque path
    }
    return out;
}

}  // namespace access_control::url
