/*
 * Moves the manifests, the access table and the own origin into the authority; the mutex comes
 * from its member initializer.
 */
#include "access/access_authority.h"

namespace access_control {

AccessAuthority::AccessAuthority(ManifestMap manifests, ResolvedAccess access, LocalOrigin own_origin)
    : manifests_(std::move(manifests)), access_(std::move(access)), own_origin_(std::move(own_origin))
{
}

}  // namespace access_control
