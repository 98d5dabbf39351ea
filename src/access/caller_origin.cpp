#include "access/caller_origin.h"

#include "access/own_origin.h"

namespace access_control {

CallerOrigin CallerOrigin::remote(std::string address)
{
    auto parts = url::parse_url(address);
    return CallerOrigin(false, std::move(address), parts ? std::optional(std::move(*parts)) : std::nullopt);
}

CallerOrigin classify_caller(std::string_view caller_address)
{
    CallerOrigin origin = CallerOrigin::remote(std::string(caller_address));
    const url::UrlParts* parts = origin.parts();
    if (parts && parts->protocol == kOwnScheme && parts->hostname == kOwnHost)
        return CallerOrigin::local();
    return origin;
}

}  // namespace access_control
