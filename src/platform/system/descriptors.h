#pragma once
// How many file descriptors the process may still open: what bounds the number of
// downloads that can run at once, rather than a count fixed in advance.

#include <cstddef>

namespace platform {

// The process's limit on open descriptors (its soft RLIMIT_NOFILE).
std::size_t descriptor_limit();

// The descriptors open in the process right now.
std::size_t open_descriptor_count();

}  // namespace platform
