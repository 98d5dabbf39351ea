#pragma once
// Host names of web addresses: domains, IPv4 and IPv6 addresses, and the opaque hosts of
// other schemes, each turned into the one text that compares equal.

#include <expected>
#include <string>
#include <string_view>

namespace access_control::url {

// The serialized host: a lower-case ASCII domain, dotted IPv4, or bracketed IPv6 for a
// special scheme; the escaped text as given for any other scheme. Host names outside
// ASCII are refused: mapping them needs IDNA tables this program does not carry, and no
// caller this program admits uses one.
std::expected<std::string, std::string> parse_host(std::string_view input, bool special);

// An IPv6 address without its brackets, serialized in its shortest form ("::1").
std::expected<std::string, std::string> parse_ipv6(std::string_view input);

}  // namespace access_control::url
