/*
 * Reads a caller's address once into its parts and classifies it as local or remote by comparing
 * it with the application's own scheme and host.
 */
#include "access/caller_origin.h"

namespace access_control {

CallerOrigin CallerOrigin::remote(std::string address)
{
    auto parts = url::parse_url(address);
    // An address that does not parse still yields a remote origin, only without parts.
    return CallerOrigin(false, std::move(address), parts ? std::optional(std::move(*parts)) : std::nullopt);
}

CallerOrigin classify_caller(std::string_view caller_address, const LocalOrigin& own)
{
    CallerOrigin origin = CallerOrigin::remote(std::string(caller_address));
    const url::UrlParts* parts = origin.parts();
    // With no parts the caller stays remote, so an unreadable address is never local.
    if (parts && parts->protocol == own.scheme && parts->hostname == own.host)
        return CallerOrigin::local();
    return origin;
}

}  // namespace access_control
