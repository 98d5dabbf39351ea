#pragma once
// Caller addresses classified once each, not once per call: a window's pages come from few.

#include <string>

#include "access/caller_origin.h"

namespace platform {

// The class of `caller_address` against the application's own origin, from the cache when
// it is there. Main thread only; the cache starts over past 64 addresses.
const access_control::CallerOrigin& classified_caller(const access_control::LocalOrigin& own,
                                                      const std::string& caller_address);

}  // namespace platform
