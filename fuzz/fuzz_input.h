#pragma once
// What the fuzz targets share: the input as text, cut into the fields a target feeds to
// the door it tests, and a check that stops the run with a message the report shows.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The text before the first `separator` (all of it when there is none); `rest` keeps what
// follows the separator.
inline std::string_view take_until(std::string_view& rest, char separator)
{
    const auto at = rest.find(separator);
    const auto field = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    return field;
}

// A property every input must keep; a broken one is a finding, reported like a crash.
inline void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz: property broken: %s\n", what);
        std::abort();
    }
}

}  // namespace fuzz
