#pragma once
// The figures the benchmarks print.

#include <algorithm>
#include <optional>
#include <vector>

namespace bench {

// The middle value (the mean of the two middle ones for an even count); none of nothing.
inline std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::ranges::sort(values);
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace bench
