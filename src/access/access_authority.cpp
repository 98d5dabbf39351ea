#include "access/access_authority.h"

namespace access_control {

AccessAuthority::AccessAuthority(ManifestMap manifests, ResolvedAccess access)
    : manifests_(std::move(manifests)), access_(std::move(access))
{
}

}  // namespace access_control
