/*
 * Remembers the classification of each caller address in one function-local map, keyed by address.
 */
#include "platform/bridge/classified_callers.h"

#include <map>

namespace platform {

const access_control::CallerOrigin& classified_caller(const access_control::LocalOrigin& own,
                                                      const std::string& caller_address)
{
    static std::map<std::string, access_control::CallerOrigin, std::less<>> known;  // main thread only
    if (const auto found = known.find(caller_address); found != known.end())
        return found->second;
    // At 64 entries the whole map is cleared before inserting, so it never holds more than 64.
    if (known.size() >= 64)
        known.clear();
    return known.emplace(caller_address, access_control::classify_caller(caller_address, own)).first->second;
}

}  // namespace platform
