#pragma once
// How the fixed text of each part of an address pattern is put into the form that the
// same part of a parsed address has, so that the two compare byte for byte.

#include <expected>
#include <string>
#include <string_view>

namespace access_control::pattern {

using Canonical = std::expected<std::string, std::string>;

Canonical canonical_protocol(std::string_view text);
Canonical canonical_userinfo(std::string_view text);  // user name and password alike
Canonical canonical_hostname(std::string_view text, bool special);
Canonical canonical_ipv6_hostname(std::string_view text);
Canonical canonical_port(std::string_view text);
Canonical canonical_pathname(std::string_view text);
Canonical canonical_opaque_pathname(std::string_view text);
Canonical canonical_search(std::string_view text);
Canonical canonical_hash(std::string_view text);

// "[::1]", "{[" and "\[" begin an IPv6 host pattern.
bool is_ipv6_hostname_pattern(std::string_view text);

}  // namespace access_control::pattern
