#pragma once
// "{}" placeholders filled in order, for the texts users see. (The standard <format> is not
// in this toolchain's library.) "{{" and "}}" stand for braces; nothing else is special.

#include <array>
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace util {

template<typename T>
std::string to_text(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? "true" : "false";
    else if constexpr (std::is_same_v<T, char>)
        return std::string(1, value);
    else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        char buffer[64];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return error == std::errc{} ? std::string(buffer, end) : std::string();
    } else
        return std::string(std::string_view(value));
}

template<typename... Args>
std::string format(std::string_view pattern, const Args&... args)
{
    const std::array<std::string, sizeof...(Args)> texts{to_text(args)...};
    std::string out;
    out.reserve(pattern.size() + 16 * sizeof...(Args));
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char following = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '{' && following == '}') {
            if (next < texts.size())
                out += texts[next++];
            ++i;
        } else if ((c == '{' && following == '{') || (c == '}' && following == '}')) {
            out += c;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Two-digit upper-case hexadecimal, as percent-escapes are written.
inline std::string hex_byte_upper(unsigned char byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 15]};
}

// Lower-case hexadecimal without leading zeros.
inline std::string hex_lower(unsigned long long value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return std::string(buffer, end);
}

}  // namespace util
