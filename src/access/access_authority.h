#pragma once
// The run-time owner of the permission manifests and the access table. Lookups happen only
// while its lock is held: `lock()` hands out the one way to make them.

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "access/caller_origin.h"
#include "access/manifest.h"
#include "access/resolved_access.h"

namespace access_control {

class AccessAuthority {
public:
    // Keeps all three unchanged; cannot fail.
    AccessAuthority(ManifestMap manifests, ResolvedAccess access, LocalOrigin own_origin);

    // Fixed at construction, so read without the lock.
    const LocalOrigin& own_origin() const { return own_origin_; }

    // Holds the authority's lock for as long as it lives.
    class Locked {
    public:
        // Denied grants first, then allowed ones; see access_control::find_grants.
        std::optional<std::vector<AccessGrant>> find_grants(std::string_view command, std::string_view window_label,
                                                            std::string_view webview_label,
                                                            const CallerOrigin& origin) const
        {
            return access_control::find_grants(authority_->access_, command, window_label, webview_label, origin);
        }
        bool has_app_rules() const { return authority_->access_.has_app_rules; }
        const ResolvedAccess& table() const { return authority_->access_; }
        const ManifestMap& manifests() const { return authority_->manifests_; }

    private:
        friend class AccessAuthority;
        explicit Locked(const AccessAuthority& authority) : lock_(*authority.mutex_), authority_(&authority) {}

        std::unique_lock<std::mutex> lock_;
        const AccessAuthority* authority_;
    };

    Locked lock() const { return Locked(*this); }

private:
    // Behind a pointer so that the authority can move with the context that holds it.
    std::unique_ptr<std::mutex> mutex_ = std::make_unique<std::mutex>();
    ManifestMap manifests_;
    ResolvedAccess access_;
    LocalOrigin own_origin_;
};

}  // namespace access_control
