/*
 * Each set or unset first records the value the variable had just before, and the destructor puts
 * those recorded values back when the object goes. set, unset and unset_proxies all record through
 * remember before changing anything, so every change made through this object has an entry to
 * undo.
 */
#include "support/scoped_environment.h"

#include <algorithm>
#include <cstdlib>
#include <ranges>

namespace test_support {

ScopedEnvironment::~ScopedEnvironment()
{
    // Newest first, so a name changed twice ends at its first saved value.
    for (const auto& [name, value] : std::views::reverse(saved_)) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

void ScopedEnvironment::set(const std::string& name, const std::string& value)
{
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::unset(const std::string& name)
{
    remember(name);
    ::unsetenv(name.c_str());
}

void ScopedEnvironment::unset_proxies()
{
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        unset(name);
}

void ScopedEnvironment::remember(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    // An absent variable is saved as nullopt, so the destructor unsets it again rather than
    // setting it to an empty string.
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

}  // namespace test_support
