/*
 * Compiles a page-origin pattern text into one Component per address part and tests addresses
 * against all of them. compile splits the text with parse_pattern_text and requires a scheme. It
 * fills parts the text leaves out with "*", and then compiles each part with the encoder and
 * options that part needs. The compiled scheme decides whether hostname and pathname follow
 * special-scheme rules. matches parses an address and passes it only if every part matches.
 */
#include "access/remote_origin_pattern.h"

#include "util/format.h"

#include "access/pattern_canon.h"
#include "access/pattern_init.h"

namespace access_control {

namespace {

using pattern::Component;

constexpr std::string_view kSpecialSchemes[] = {"ftp", "file", "http", "https", "ws", "wss"};

}  // namespace

std::expected<RemoteOriginPattern, std::string> RemoteOriginPattern::compile(std::string_view text)
{
    const auto fail = [&](std::string_view why) {
        return std::unexpected(util::format("the page-origin pattern \"{}\": {}", text, why));
    };
    auto init = pattern::parse_pattern_text(text);
    if (!init)
        return fail(init.error());
    if (!init->protocol)
        return fail("it has no scheme, and a pattern relative to a base address is not supported");

    // emplace, not assignment over the old text: GCC 12 at -O3 takes a short literal assigned
    // over a string for an overlapping copy (a false -Wrestrict).
    const auto empty_or_absent = [](const std::optional<std::string>& part) { return !part || part->empty(); };
    if (empty_or_absent(init->pathname) || *init->pathname == "/")
        init->pathname.emplace("*");
    if (empty_or_absent(init->search))
        init->search.emplace("*");
    if (empty_or_absent(init->hash))
        init->hash.emplace("*");
    // Parts never written become "*". A port is not among them when a hostname was written, since
    // the parser already gave it an empty pattern.
    for (auto* part : {&init->username, &init->password, &init->hostname, &init->port})
        if (!*part)
            part->emplace("*");
    // Every part is set by now, so *init->port is safe. A port written as the special scheme's
    // default is emptied, so naming the default port compiles the same as omitting it.
    if (url::is_special_scheme(*init->protocol) && *init->port == url::default_port(*init->protocol))
        init->port.emplace();

    auto protocol_part = Component::compile(*init->protocol, pattern::canonical_protocol, pattern::kDefaultOptions);
    if (!protocol_part)
        return fail(protocol_part.error());
    bool special = false;
    for (auto scheme : kSpecialSchemes)
        special = special || protocol_part->matches(scheme);

    // A hostname pattern in IPv6 form uses the IPv6 encoder. Any other uses the hostname encoder,
    // told whether the scheme is special.
    const pattern::Encoder hostname_encoder = pattern::is_ipv6_hostname_pattern(*init->hostname)
                                                  ? pattern::Encoder(pattern::canonical_ipv6_hostname)
                                                  : pattern::Encoder([special](std::string_view piece) {
                                                        return pattern::canonical_hostname(piece, special);
                                                    });

    struct FieldPattern {
        // This refers into init, which outlives the compiling loop below.
        const std::string& text;
        pattern::Encoder encode;
        pattern::ComponentOptions options;
    };
    // The order, username through hash after the scheme at index 0, is the order in which Fields
    // is built from compiled below. Reordering one without the other pairs parts with the wrong
    // address fields.
    const FieldPattern fields[] = {
        {*init->username, pattern::canonical_userinfo, pattern::kDefaultOptions},
        {*init->password, pattern::canonical_userinfo, pattern::kDefaultOptions},
        {*init->hostname, hostname_encoder, pattern::kHostnameOptions},
        {*init->port, pattern::canonical_port, pattern::kDefaultOptions},
        {*init->pathname, special ? pattern::canonical_pathname : pattern::canonical_opaque_pathname,
         special ? pattern::kPathnameOptions : pattern::kDefaultOptions},
        {*init->search, pattern::canonical_search, pattern::kDefaultOptions},
        {*init->hash, pattern::canonical_hash, pattern::kDefaultOptions},
    };
    std::vector<Component> compiled{std::move(*protocol_part)};
    for (const FieldPattern& field : fields) {
        auto part = Component::compile(field.text, field.encode, field.options);
        if (!part)
            return fail(part.error());
        compiled.push_back(std::move(*part));
    }
    Fields parts{std::move(compiled[0]), std::move(compiled[1]), std::move(compiled[2]), std::move(compiled[3]),
                 std::move(compiled[4]), std::move(compiled[5]), std::move(compiled[6]), std::move(compiled[7])};
    return RemoteOriginPattern(std::string(text), std::move(parts));
}

bool RemoteOriginPattern::matches(const url::UrlParts& address) const
{
    // The parts that differ most between addresses go first.
    return parts_[hostname].matches(address.hostname) && parts_[protocol].matches(address.protocol) &&
           parts_[port].matches(address.port) && parts_[pathname].matches(address.pathname) &&
           parts_[username].matches(address.username) && parts_[password].matches(address.password) &&
           parts_[search].matches(address.search) && parts_[hash].matches(address.hash);
}

// An address that does not parse matches no pattern.
bool RemoteOriginPattern::matches(std::string_view address) const
{
    const auto parts = url::parse_url(address);
    return parts && matches(*parts);
}

}  // namespace access_control
