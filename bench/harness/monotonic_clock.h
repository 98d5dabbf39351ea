#pragma once
// CLOCK_MONOTONIC in nanoseconds: one clock for the benchmark and every process it starts, so
// a time taken in one can be compared with a time taken in another.

#include <chrono>
#include <cstdint>
#include <ctime>

namespace bench {

using Nanoseconds = std::int64_t;

inline Nanoseconds monotonic_now()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return Nanoseconds{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

constexpr Nanoseconds in_nanoseconds(std::chrono::nanoseconds duration)
{
    return duration.count();
}

inline double seconds_between(Nanoseconds from, Nanoseconds to)
{
    return static_cast<double>(to - from) / 1e9;
}

}  // namespace bench
