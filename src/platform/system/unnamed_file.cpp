/*
 * Creates a download's file in a folder with no name a user sees: an O_TMPFILE anonymous file
 * where /proc, the kernel and the file system allow it, else a ".partial-" file under a random
 * hidden name. The file's device and inode are recorded at creation. The caller writes through
 * fd(), then offers link_as one candidate path after another; it never replaces an entry. The
 * hidden name is registered with remember_hidden_file before it exists and forgotten whenever it
 * is unlinked or handed to the new name.
 */
#include "platform/system/unnamed_file.h"

#include <array>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/hidden_files.h"
#include "platform/system/random_bytes.h"
#include "util/format.h"

namespace platform {
namespace {

// The umask still narrows this when the file is created.
constexpr mode_t kFileMode = 0644;

// A name part nobody can guess: 8 random bytes in hexadecimal.
std::expected<std::string, std::string> random_name_part()
{
    std::array<std::uint8_t, 8> random{};
    if (auto filled = fill_random(random); !filled)
        return std::unexpected(std::move(filled.error()));
    std::string hex;
    for (const auto byte : random)
        hex += util::hex_byte_upper(byte);
    return hex;
}

// Taken from the open descriptor, so it names the very file being written even when that file has
// no name.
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
    // Static: checked once per process, and every later call reuses that first answer.
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

bool has_nul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

}  // namespace

// lstat, so a link at `path` is reported as a link and not as its target; nothing on a NUL byte or
// a failed lstat.
std::optional<EntryAtPath> entry_at(const std::string& path)
{
    struct stat status {};
    if (has_nul(path) || ::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return EntryAtPath{{status.st_dev, status.st_ino}, S_ISLNK(status.st_mode)};
}

UnnamedFile::UnnamedFile(UniqueFd file, std::string hidden_path)
    : file_(std::move(file)), hidden_path_(std::move(hidden_path))
{
}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept
{
    if (this != &other) {
        // This object's own hidden file would otherwise be left behind; exchanging leaves `other`
        // with an empty path, so its destructor unlinks nothing.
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
    // Empty for an anonymous file, a moved-from object, or one whose name has already been linked
    // or moved.
    if (hidden_path_.empty())
        return;
    ::unlink(hidden_path_.c_str());
    forget_hidden_file(hidden_path_);
    hidden_path_.clear();
}

std::expected<UnnamedFile, std::string> UnnamedFile::create_in(const std::string& folder)
{
    if (has_nul(folder))
        return std::unexpected(std::string(kNulInPathText));
    if (!can_link_anonymous_files())
        return create_hidden_in(folder);
    int fd;
    do
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // EOPNOTSUPP: this file system has no anonymous files; EISDIR: nor has the kernel.
        if (errno == EOPNOTSUPP || errno == EISDIR)
            return create_hidden_in(folder);
        return std::unexpected(os_error_text(errno));
    }
    // An anonymous file has no hidden path, so link_as takes the /proc route.
    return with_identity(UnnamedFile(UniqueFd(fd), {}));
}

std::expected<UnnamedFile, std::string> UnnamedFile::create_hidden_in(const std::string& folder)
{
    if (has_nul(folder))
        return std::unexpected(std::string(kNulInPathText));
    std::string prefix = folder;
    if (!prefix.ends_with('/'))
        prefix += '/';
    // A random name already present is retried with a fresh one; any other failure ends the loop.
    for (;;) {
        const auto name = random_name_part();
        if (!name)
            return std::unexpected(name.error());
        std::string path = prefix + ".partial-" + *name;
        // Recorded before it exists, so that no exit can come between and leave it behind.
        remember_hidden_file(path);
        auto created = create_new_file(path);
        if (!created) {
            forget_hidden_file(path);
            if (created.error().already_present)
                continue;
            return std::unexpected(std::move(created.error().text));
        }
        // The hidden path travels with the file, so the destructor removes it unless link_as has
        // given the file its name.
        return with_identity(UnnamedFile(std::move(*created), std::move(path)));
    }
}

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
    if (has_nul(path))
        return std::unexpected(CreateError::failed(kNulInPathText));
    int result;
    if (hidden_path_.empty()) {
        // For descriptor 7 this is "/proc/self/fd/7"; AT_SYMLINK_FOLLOW makes linkat name the
        // unnamed file that the /proc entry stands for.
        const std::string self = util::format("/proc/self/fd/{}", fd());
        result = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    } else {
        result = ::link(hidden_path_.c_str(), path.c_str());
        // File systems without hard links (FAT) can still move a name without replacing.
        if (result != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
            // The hidden name itself becomes `path`. Clearing it afterwards keeps drop_hidden_name
            // from unlinking the file's only name.
            result = ::renameat2(AT_FDCWD, hidden_path_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
            if (result == 0) {
                forget_hidden_file(hidden_path_);
                hidden_path_.clear();
            }
        }
    }
    // errno is that of the last call made: renameat2 when the fallback was tried.
    if (result != 0) {
        // link(2) never follows or replaces the new name: EEXIST is any entry at all.
        if (errno == EEXIST)
            return std::unexpected(CreateError::present());
        return std::unexpected(CreateError::failed(os_error_text(errno)));
    }
    // After a link the file has two names; dropping the hidden one leaves only `path`, and the
    // descriptor stays open.
    drop_hidden_name();
    return {};
}

}  // namespace platform
