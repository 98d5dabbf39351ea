#include "platform/web/window_address.h"

#include <algorithm>
#include <cctype>

#include "access/url_parts.h"
#include "context/app_config.h"
#include "util/format.h"
#include "util/text.h"

namespace platform {
namespace {

// The scheme, in lower case, when the address starts with one (a letter, then letters,
// digits, "+", "-" or ".", then ":"); empty for a path.
std::string scheme_of(std::string_view address)
{
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address[0])))
        return {};
    std::string scheme;
    for (const char c : address.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return scheme;
}

// On the own origin itself: "app://localhost", then nothing or a path, query or fragment
// (no user, port or longer host).
bool on_own_origin(std::string_view address, std::string_view own)
{
    if (!util::starts_with_ascii_no_case(address, own))
        return false;
    return address.size() == own.size() || std::string_view("/?#").find(address[own.size()]) != std::string_view::npos;
}

// An address quoted in a refusal: at most 200 bytes, cut between characters.
std::string quoted(std::string_view address)
{
    constexpr std::size_t kShown = 200;
    if (address.size() <= kShown)
        return std::string(address);
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(address[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(address.substr(0, cut)) + "…";
}

}  // namespace

std::string own_origin()
{
    return util::format("{}://{}", context::kOwnScheme, context::kOwnHost);
}

std::expected<std::string, std::string> window_start_address(std::string_view base_address, std::string_view own,
                                                             std::string_view address)
{
    // Read as the engine's URL parser reads it: otherwise "java\nscript:" would pass here as a
    // path and reach the engine as javascript:.
    const std::string cleaned = access_control::url::without_ignored_characters(address);
    const std::string scheme = scheme_of(cleaned);
    if (scheme.empty()) {
        std::string_view path = cleaned;
        while (path.starts_with('/') || path.starts_with('\\'))
            path.remove_prefix(1);
        while (base_address.ends_with('/'))
            base_address.remove_suffix(1);
        return util::format("{}/{}", base_address, path);
    }
    if (scheme == "http" || scheme == "https" || on_own_origin(cleaned, own))
        return cleaned;
    return std::unexpected(util::format("the address `{}` is neither http, https nor {}", quoted(address), own));
}

}  // namespace platform
