#pragma once
// Which file a path names on this machine, so that a name pointed at another file since
// (moved, replaced, a link put in its place) is told apart from the file we saved.

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// A name that has since been pointed at another file has another identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a path names now, without following a final symbolic link.
struct EntryAtPath {
    FileIdentity identity;
    bool is_symbolic_link = false;
};
// Empty when nothing is there (or the entry cannot be read).
std::optional<EntryAtPath> entry_at(const std::string& path);

}  // namespace platform
