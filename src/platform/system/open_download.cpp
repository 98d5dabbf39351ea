#include "platform/system/open_download.h"

#include <array>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/gobject_ptr.h"
#include "platform/system/default_app.h"
#include "platform/system/exclusive_file.h"
#include "util/text.h"

namespace platform {
namespace {

// Content types whose default application runs them: programs of this system and of
// others (which an installed emulator would start), scripts (every type the shared MIME
// database makes a kind of application/x-executable: shell, Python, Perl, JavaScript…),
// desktop entries, Java archives.
constexpr std::array kLaunchingTypes{
    "application/x-executable",        "application/x-sharedlib",    "application/x-pie-executable",
    "application/x-ms-dos-executable", "application/x-msdownload",   "application/x-msi",
    "application/x-desktop",           "application/x-java-archive",
};
// Data that the database counts as a script (JSON is a kind of JavaScript there) but
// that nothing runs.
constexpr std::array kDataTypes{"application/json"};

// Enough of the start of a file for GIO's content sniffing.
constexpr std::size_t kHeadBytes = 4096;

bool is_one_of(const char* type, auto const& types)
{
    for (const char* listed : types)
        if (g_content_type_is_a(type, listed))
            return true;
    return false;
}

bool type_launches(const char* name, const char* head, std::size_t size)
{
    const GCharPtr type{g_content_type_guess(name, reinterpret_cast<const guchar*>(head), size, nullptr)};
    return type && !is_one_of(type.get(), kDataTypes) && is_one_of(type.get(), kLaunchingTypes);
}

// Whether the file would run something when opened: marked executable; a desktop entry by
// name; a script or program by its first bytes; or by the content type GIO (and so the
// desktop's choice of application) gives its name alone or its name and first bytes.
bool launches_something(const std::string& path, const struct stat& status, std::string_view head)
{
    if (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return true;
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    if (util::ends_with_ascii_no_case(name, ".desktop"))
        return true;
    if (head.starts_with("#!") || head.starts_with("\x7f"
                                                   "ELF"))
        return true;
    const std::string name_text(name);
    return type_launches(name_text.c_str(), nullptr, 0) || type_launches(name_text.c_str(), head.data(), head.size());
}

// Why the file at `path` must not be opened; nothing when it may (or is gone, which the
// opening itself then reports).
std::optional<std::string> refusal(const std::string& path, const FileIdentity& saved)
{
    const auto entry = entry_at(path);
    if (!entry)
        return std::nullopt;
    if (entry->is_symbolic_link || entry->identity != saved)
        return kNotTheSavedFileText;
    // Read through a descriptor of that very file: it cannot be swapped between the looks.
    // Non-blocking, so that a pipe put there in the meantime cannot hold the thread.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0)
        return std::nullopt;
    if (FileIdentity{status.st_dev, status.st_ino} != saved || !S_ISREG(status.st_mode))
        return kNotTheSavedFileText;
    std::array<char, kHeadBytes> head{};
    const ssize_t read = ::pread(file.get(), head.data(), head.size(), 0);
    if (launches_something(path, status, std::string_view(head.data(), read > 0 ? static_cast<std::size_t>(read) : 0)))
        return kLaunchesSomethingText;
    return std::nullopt;
}

}  // namespace

std::expected<void, OpenDownloadError> open_downloaded_file(const std::string& path, const FileIdentity& saved)
{
    if (auto refused = refusal(path, saved))
        return std::unexpected(OpenDownloadError{true, std::move(*refused)});
    if (auto opened = open_with_default_app(path); !opened)
        return std::unexpected(OpenDownloadError{false, std::move(opened.error())});
    return {};
}

}  // namespace platform
