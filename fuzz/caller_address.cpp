// The caller-address code: an Origin header (or the origin the engine gave a document)
// turned into a caller address, classified, and judged with a command name and a window
// label against the shipped access table. Input: origin, command and label, one a line.
// Beside crashes, an address read and written out again reads back as the same parts, and
// the caller address of an Origin names the origin that Origin names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "access/admission.h"
#include "access/caller_origin.h"
#include "access/url_parts.h"
#include "context/app_config.h"
#include "fuzz_input.h"
#include "platform/bridge/bridge_intake.h"

namespace {

using namespace access_control;

const LocalOrigin& own_origin()
{
    static const LocalOrigin own{std::string(context::kOwnScheme), std::string(context::kOwnHost)};
    return own;
}

const AccessAuthority& shipped_authority()
{
    static const AccessAuthority authority = [] {
        auto table = make_resolved_access();
        if (!table)
            throw std::runtime_error(table.error());
        return AccessAuthority(make_manifest_map(), std::move(*table), own_origin());
    }();
    return authority;
}

bool same_parts(const url::UrlParts& a, const url::UrlParts& b)
{
    return a.protocol == b.protocol && a.username == b.username && a.password == b.password &&
           a.hostname == b.hostname && a.port == b.port && a.pathname == b.pathname && a.search == b.search &&
           a.hash == b.hash;
}

// The address the parts stand for, written as browsers serialize one.
std::string href(const url::UrlParts& parts)
{
    std::string out = parts.protocol + ":";
    if (!parts.hostname.empty() || url::is_special_scheme(parts.protocol)) {
        out += "//";
        if (!parts.username.empty() || !parts.password.empty())
            out += parts.username + (parts.password.empty() ? "" : ":" + parts.password) + "@";
        out += parts.hostname + (parts.port.empty() ? "" : ":" + parts.port);
    } else if (parts.pathname.starts_with("//")) {
        out += "/.";
    }
    out += parts.pathname;
    if (!parts.search.empty())
        out += "?" + parts.search;
    if (!parts.hash.empty())
        out += "#" + parts.hash;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto rest = fuzz::as_text(data, size);
    auto origin = fuzz::take_until(rest, '\n');
    // Both carriers hand the origin over as a C string.
    origin = origin.substr(0, origin.find('\0'));
    const auto command = fuzz::take_until(rest, '\n');
    const std::string label(rest);

    // The raw text as an address, as a caller address from the message carrier can be.
    // The parts do not tell an empty query or fragment from none, which an opaque path's
    // trailing spaces depend on ("a:b  #" keeps them, "a:b  " does not): those are left out.
    if (const auto parts = url::parse_url(origin); parts && !parts->pathname.ends_with(' ')) {
        const auto again = url::parse_url(href(*parts));
        fuzz::require(again && same_parts(*parts, *again), "an address written out reads back as the same parts");
    }

    const auto address = platform::caller_address_of(origin);
    const std::string caller = address ? *address : std::string();
    // Compared for what an Origin header can hold: visible ASCII, as the request carrier
    // requires; leading and trailing controls, say, a browser would strip first.
    const bool visible = std::ranges::all_of(origin, [](char c) { return c > 0x20 && c < 0x7F; });
    if (const auto named = url::parse_url(origin); visible && named && address) {
        const auto called = url::parse_url(caller);
        fuzz::require(called && called->protocol == named->protocol && called->hostname == named->hostname &&
                          called->port == named->port,
                      "a caller address names the origin of its Origin");
    }
    const auto classified = classify_caller(caller, own_origin());
    (void)admit_page_call(
        shipped_authority(), command, [&] { return label; }, label, classified);
    (void)admit_page_call(
        shipped_authority(), command, [&] { return label; }, label, std::string_view(origin));
    return 0;
}
