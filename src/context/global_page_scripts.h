#pragma once
// The page scripts every web view runs before the window's own: __HOST__, then its shell member.

#include <array>
#include <string_view>

namespace context {

namespace scripts {
extern const std::string_view host;
extern const std::string_view shell;
}  // namespace scripts

using GlobalPageScripts = std::array<std::string_view, 2>;

inline GlobalPageScripts global_page_scripts()
{
    return {scripts::host, scripts::shell};
}

}  // namespace context
