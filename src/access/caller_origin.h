#pragma once
// Where a page call comes from: one of the application's own pages, or a remote page with
// its address.

#include <optional>
#include <string>
#include <string_view>

#include "access/url_parts.h"

namespace access_control {

class CallerOrigin {
public:
    static CallerOrigin local() { return CallerOrigin(true, {}, std::nullopt); }
    // The address is read once here, not once for every pattern it is tested against.
    static CallerOrigin remote(std::string address);

    bool is_local() const { return local_; }
    // The caller address of a remote caller; "" for a local one.
    const std::string& address() const { return address_; }
    // Nothing when the caller is local or its address cannot be read.
    const url::UrlParts* parts() const { return parts_ ? &*parts_ : nullptr; }

private:
    CallerOrigin(bool local, std::string address, std::optional<url::UrlParts> parts)
        : local_(local), address_(std::move(address)), parts_(std::move(parts))
    {
    }

    bool local_;
    std::string address_;
    std::optional<url::UrlParts> parts_;
};

// The scheme and host of the application's own origin, as the configuration gives them.
struct LocalOrigin {
    std::string scheme;
    std::string host;
};

// Local when the address has the scheme and host of the application's own origin.
CallerOrigin classify_caller(std::string_view caller_address, const LocalOrigin& own);

}  // namespace access_control
