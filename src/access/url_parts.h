#pragma once
// A web address taken apart into the eight texts that address patterns are tested against.

#include <expected>
#include <string>
#include <string_view>

namespace access_control::url {

// Each part as the address serializes it; an absent host, port, query or fragment is "".
struct UrlParts {
    std::string protocol;  // the scheme, lower case, without ":"
    std::string username;
    std::string password;
    std::string hostname;
    std::string port;  // "" for the scheme's default port
    std::string pathname;
    std::string search;  // without "?"
    std::string hash;    // without "#"
};

// The address as a URL parser reads it before anything else: C0 controls and spaces gone
// from either end, tabs and line breaks from anywhere.
std::string without_ignored_characters(std::string_view address);

// Reads an absolute address as browsers do; fails for a relative one, for an invalid
// host or port, and for text that is not UTF-8.
std::expected<UrlParts, std::string> parse_url(std::string_view address);

bool is_special_scheme(std::string_view scheme);
// "80" for http, "443" for https, and so on; "" for a scheme without one.
std::string_view default_port(std::string_view scheme);

// A port's decimal text without leading zeros ("" for none); refused when not a number
// from 0 to 65535.
std::expected<std::string, std::string> port_digits(std::string_view text);

// A path with "." and ".." segments resolved and escaped for the path: "/a/./b/../c" is
// "/a/c". `special` makes "\" a separator too.
std::string serialize_path(std::string_view path, bool special);

}  // namespace access_control::url
