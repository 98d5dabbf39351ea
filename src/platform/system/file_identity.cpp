/*
 * Tells which file a path names by its device and inode, using lstat so that a final symbolic link
 * is reported itself and not followed.
 */
#include "platform/system/file_identity.h"

#include <sys/stat.h>

#include "platform/system/nul_text.h"

namespace platform {

std::optional<EntryAtPath> entry_at(const std::string& path)
{
    struct stat status {};
    // A path holding a NUL byte is answered as nothing rather than cut short.
    if (has_nul(path) || ::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return EntryAtPath{{status.st_dev, status.st_ino}, S_ISLNK(status.st_mode)};
}

}  // namespace platform
