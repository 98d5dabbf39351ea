#pragma once
// The one refusal of a path or address that holds a NUL byte: the system takes C strings,
// so such a text would be cut short of what was checked.

#include <string_view>

namespace platform {

inline constexpr const char* kNulInPathText = "file name contains a NUL byte";

inline bool has_nul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

}  // namespace platform
