#include "platform/system/when_complete/hidden_names.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/nul_text.h"
#include "platform/system/random_bytes.h"
#include "platform/system/when_complete/hidden_record.h"
#include "util/format.h"

namespace platform {
namespace {

// `folder`/.partial-<8 random bytes in hexadecimal>: a name nobody can guess.
std::expected<std::string, std::string> hidden_name_in(const std::string& folder)
{
    std::array<std::uint8_t, 8> random{};
    if (auto filled = fill_random(random); !filled)
        return std::unexpected(std::move(filled.error()));
    std::string path = folder;
    if (!path.ends_with('/'))
        path += '/';
    path += ".partial-";
    for (const auto byte : random)
        path += util::hex_byte_upper(byte);
    return path;
}

// Makes an entry under a fresh hidden name in `folder` with `make`, which answers what it
// made or a CreateError; a name already taken is drawn again.
template<typename Make>
auto make_hidden_entry_in(const std::string& folder, Make make)
    -> std::expected<typename std::invoke_result_t<Make, const std::string&>::value_type, std::string>
{
    if (has_nul(folder))
        return std::unexpected(std::string(kNulInPathText));
    for (;;) {
        auto path = hidden_name_in(folder);
        if (!path)
            return std::unexpected(std::move(path.error()));
        // Noted before it exists, so that no end can come between and leave it behind.
        remember_hidden_file(*path);
        auto made = make(*path);
        if (made)
            return std::move(*made);
        forget_hidden_file(*path);
        if (!made.error().already_present)
            return std::unexpected(std::move(made.error().text));
    }
}

}  // namespace

std::expected<HiddenFile, std::string> make_hidden_file_in(const std::string& folder)
{
    return make_hidden_entry_in(folder, [](const std::string& path) -> std::expected<HiddenFile, CreateError> {
        auto created = create_new_file(path);
        if (!created)
            return std::unexpected(std::move(created.error()));
        return HiddenFile{std::move(*created), path};
    });
}

std::expected<std::string, std::string> make_hidden_folder_in(const std::string& folder)
{
    return make_hidden_entry_in(folder, [](const std::string& path) -> std::expected<std::string, CreateError> {
        if (::mkdir(path.c_str(), 0700) == 0)
            return path;
        const int error = errno;
        if (error == EEXIST)
            return std::unexpected(CreateError::present());
        return std::unexpected(CreateError{false, os_error_text(error)});
    });
}

void remove_hidden_file(const std::string& path) noexcept
{
    ::unlink(path.c_str());
    forget_hidden_file(path);
}

void remove_hidden_folder(const std::string& path)
{
    remove_hidden_entry(path);
}

std::expected<void, CreateError> publish_hidden_file(const std::string& hidden, const std::string& path)
{
    if (has_nul(path))
        return std::unexpected(CreateError::failed(kNulInPathText));
    if (::link(hidden.c_str(), path.c_str()) == 0) {
        remove_hidden_file(hidden);
        return {};
    }
    // File systems without hard links (FAT) can still move a name without replacing.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
        if (::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
            forget_hidden_file(hidden);
            return {};
        }
    }
    // link(2) never follows or replaces the new name: EEXIST is any entry at all.
    if (errno == EEXIST)
        return std::unexpected(CreateError::present());
    return std::unexpected(CreateError::failed(os_error_text(errno)));
}

}  // namespace platform
