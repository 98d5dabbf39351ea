/*
 * Reads proxy settings from the environment, lower-case names before upper-case ones and
 * scheme-specific names before all_proxy. first_set returns the first variable that is set and not
 * empty, so an empty result means going direct.
 */
#include "platform/net/proxy_settings.h"

#include <cctype>
#include <cstdlib>
#include <initializer_list>

namespace platform {
namespace {

std::string first_set(std::initializer_list<std::string> names)
{
    for (const auto& name : names)
        if (const char* value = std::getenv(name.c_str()); value && *value)
            return value;
    return {};
}

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

}  // namespace

std::string proxy_for_scheme(std::string_view scheme)
{
    // The scheme is used as given for the lower-case names, so callers must already pass it in
    // lower case.
    const std::string lower(scheme);
    return first_set({lower + "_proxy", upper(scheme) + "_PROXY", "all_proxy", "ALL_PROXY"});
}

std::string hosts_without_proxy()
{
    return first_set({"no_proxy", "NO_PROXY"});
}

}  // namespace platform
