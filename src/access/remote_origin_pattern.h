#pragma once
// A page-origin pattern of a capability ("https://*.example.com/*"): which caller addresses
// a remote grant admits. Compiled once, then immutable.

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "access/pattern_component.h"
#include "access/url_parts.h"

namespace access_control {

class RemoteOriginPattern {
public:
    // Before compiling, an absent or empty query or fragment and a path that is absent,
    // empty or "/" become "*": a capability that names a site admits all of its pages.
    // Fails with a text that names the pattern and what is wrong with it.
    static std::expected<RemoteOriginPattern, std::string> compile(std::string_view text);

    const std::string& text() const { return text_; }

    // The whole address is tested: scheme, user name, password, host, port, path, query and
    // fragment. An address that cannot be read is matched by no pattern.
    bool matches(const url::UrlParts& address) const;
    bool matches(std::string_view address) const;

private:
    enum Field { protocol, username, password, hostname, port, pathname, search, hash, field_count };
    using Fields = std::array<pattern::Component, field_count>;

    RemoteOriginPattern(std::string text, Fields parts) : text_(std::move(text)), parts_(std::move(parts)) {}

    std::string text_;
    Fields parts_;
};

}  // namespace access_control
