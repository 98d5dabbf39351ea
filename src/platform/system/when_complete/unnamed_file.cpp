/*
 * Opens a file for writing that has no visible name yet and later names it only through a link
 * that never replaces an entry. It uses an anonymous O_TMPFILE file when /proc/self/fd is
 * searchable and the kernel and file system support O_TMPFILE. Otherwise it falls back to a
 * hidden-name file from hidden_names.h. hidden_path_ tells the two forms apart: while non-empty, a
 * hidden name stands and the destructor or move-assignment removes it. Every successful creation
 * passes through with_identity, which records the file's device and inode number.
 */
#include "platform/system/when_complete/unnamed_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/nul_text.h"
#include "platform/system/when_complete/hidden_names.h"
#include "util/format.h"

namespace platform {
namespace {

constexpr mode_t kFileMode = 0644;

std::expected<FileIdentity, std::string> identity_of(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::unexpected(os_error_text(errno));
    return FileIdentity{status.st_dev, status.st_ino};
}

// Linking an anonymous file by name needs /proc; without it the hidden name serves.
bool can_link_anonymous_files()
{
    // Checked once per process, since the function-local static is set on the first call; X_OK on
    // a directory asks whether it can be searched.
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

}  // namespace

UnnamedFile::UnnamedFile(UniqueFd file, std::string hidden_path)
    : file_(std::move(file)), hidden_path_(std::move(hidden_path))
{
}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept
{
    if (this != &other) {
        // Our own hidden name goes first; after the move it would be lost and only removed at
        // process end.
        drop_hidden_name();
        file_ = std::move(other.file_);
        hidden_path_ = std::exchange(other.hidden_path_, {});
        identity_ = other.identity_;
    }
    return *this;
}

UnnamedFile::~UnnamedFile()
{
    drop_hidden_name();
}

void UnnamedFile::drop_hidden_name() noexcept
{
    if (hidden_path_.empty())
        return;
    remove_hidden_file(hidden_path_);
    hidden_path_.clear();
}

std::expected<UnnamedFile, std::string> UnnamedFile::create_in(const std::string& folder)
{
    if (has_nul(folder))
        return std::unexpected(std::string(kNulInPathText));
    if (!can_link_anonymous_files())
        return create_hidden_in(folder);
    int fd;
    // Retried on EINTR only; any other failure is handled below.
    do
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // EOPNOTSUPP: this file system has no anonymous files; EISDIR: nor has the kernel.
        if (errno == EOPNOTSUPP || errno == EISDIR)
            return create_hidden_in(folder);
        return std::unexpected(os_error_text(errno));
    }
    // An empty hidden path marks the anonymous form, so the destructor has no name to remove.
    return with_identity(UnnamedFile(UniqueFd(fd), {}));
}

std::expected<UnnamedFile, std::string> UnnamedFile::create_hidden_in(const std::string& folder)
{
    auto hidden = make_hidden_file_in(folder);
    if (!hidden)
        return std::unexpected(std::move(hidden.error()));
    return with_identity(UnnamedFile(std::move(hidden->fd), std::move(hidden->path)));
}

// When fstat fails, file is dropped on return, and for the hidden form its destructor removes the
// hidden name again.
std::expected<UnnamedFile, std::string> UnnamedFile::with_identity(UnnamedFile file)
{
    auto identity = identity_of(file.fd());
    if (!identity)
        return std::unexpected(std::move(identity.error()));
    file.identity_ = *identity;
    return file;
}

std::expected<void, CreateError> UnnamedFile::link_as(const std::string& path)
{
    // The hidden form is published like any hidden file; on success the name is cleared so the
    // destructor does not remove the published file.
    if (!hidden_path_.empty()) {
        auto published = publish_hidden_file(hidden_path_, path);
        if (published)
            hidden_path_.clear();
        return published;
    }
    if (has_nul(path))
        return std::unexpected(CreateError::failed(kNulInPathText));
    // With descriptor 7, for example, this is "/proc/self/fd/7"; AT_SYMLINK_FOLLOW makes linkat
    // link the open file that entry refers to, not the entry itself.
    const std::string self = util::format("/proc/self/fd/{}", fd());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        // link(2) never follows or replaces the new name: EEXIST is any entry at all.
        if (errno == EEXIST)
            return std::unexpected(CreateError::present());
        return std::unexpected(CreateError::failed(os_error_text(errno)));
    }
    // An anonymous file has no hidden name to clear, and the descriptor stays open for close().
    return {};
}

std::expected<std::string, std::string> link_under_first_free_name(UnnamedFile& file, std::string_view folder,
                                                                   const NameSeries& names)
{
    // link_as is the attempt made for each candidate path.
    return claim_first_free_path(folder, names, [&file](const std::string& path) { return file.link_as(path); });
}

}  // namespace platform
