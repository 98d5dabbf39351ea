#include "platform/system/when_complete/hidden_record.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/exclusive_file.h"
#include "util/format.h"

namespace platform {
namespace {

// A note is a file of its own per process, locked for as long as the process lives, so a
// second instance never takes a running one's files for left-overs. It lists "+path\0" as
// a hidden file appears and "-path\0" as it goes, and is emptied whenever nothing is left.
constexpr std::string_view kNoteSuffix = ".hidden-files";

class HiddenRecord {
public:
    void keep_notes_in(const std::string& folder);
    void remember(const std::string& path);
    void forget(const std::string& path);
    void remove_all() noexcept;

private:
    void register_exit_handlers();
    void append(char sign, const std::string& path);
    void open_note(const std::string& folder);
    void drop_note() noexcept;

    std::once_flag registered_;
    std::mutex mutex_;
    std::set<std::string> paths_;
    std::string folder_;
    std::string note_path_;
    UniqueFd note_;
};

HiddenRecord& hidden_record()
{
    // Never destroyed: the exit handlers need it after static destructors may have run.
    static HiddenRecord& files = *std::make_unique<HiddenRecord>().release();
    return files;
}

// A noted path may be a folder of ours, holding what a writer left in it; links are never
// followed, so nothing outside it goes.
void remove_noted(const std::string& path) noexcept
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return;
    if (!S_ISDIR(status.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void remove_all_at_exit()
{
    hidden_record().remove_all();
}

// Removes what a note lists as still there, then the note, when no live process holds it.
void clear_note_of_ended_run(const std::string& note_path)
{
    UniqueFd note(::open(note_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!note || ::flock(note.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(note.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    std::set<std::string> left;
    std::size_t start = 0;
    // A last entry cut short by the kill is not a whole path: it is ignored.
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        const std::string_view entry = std::string_view(text).substr(start, end - start);
        if (entry.size() < 2)
            continue;
        const std::string path(entry.substr(1));
        if (entry[0] == '+')
            left.insert(path);
        else if (entry[0] == '-')
            left.erase(path);
    }
    for (const auto& path : left)
        remove_noted(path);
    ::unlink(note_path.c_str());
}

}  // namespace

void HiddenRecord::register_exit_handlers()
{
    std::call_once(registered_, [] {
        std::atexit(remove_all_at_exit);
        std::at_quick_exit(remove_all_at_exit);
    });
}

void HiddenRecord::keep_notes_in(const std::string& folder)
{
    register_exit_handlers();
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // Our own note is locked by us as well: only the notes of ended runs are cleared.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().native().ends_with(kNoteSuffix))
            clear_note_of_ended_run(entry.path());
    if (folder == folder_ && note_)
        return;
    drop_note();
    open_note(folder);
    for (const auto& path : paths_)
        append('+', path);
}

void HiddenRecord::open_note(const std::string& folder)
{
    folder_ = folder;
    for (int attempt = 0; attempt < 100 && !note_; ++attempt) {
        std::string path = util::format("{}/{}-{}{}", folder, ::getpid(), attempt, kNoteSuffix);
        UniqueFd note(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!note) {
            if (errno == EEXIST)
                continue;
            return;
        }
        if (::flock(note.get(), LOCK_EX | LOCK_NB) != 0) {
            ::unlink(path.c_str());
            return;
        }
        note_ = std::move(note);
        note_path_ = std::move(path);
    }
}

void HiddenRecord::drop_note() noexcept
{
    if (!note_)
        return;
    ::unlink(note_path_.c_str());
    note_.reset();
    note_path_.clear();
}

void HiddenRecord::append(char sign, const std::string& path)
{
    if (!note_)
        return;
    std::string entry;
    entry.reserve(path.size() + 2);
    entry += sign;
    entry += path;
    entry += '\0';
    // One write per entry: O_APPEND keeps each whole, and a kill cuts at most the last.
    (void)write_all(note_.get(), std::as_bytes(std::span(entry)));
}

void HiddenRecord::remember(const std::string& path)
{
    register_exit_handlers();
    std::lock_guard lock(mutex_);
    if (paths_.insert(path).second)
        append('+', path);
}

void HiddenRecord::forget(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (paths_.erase(path) == 0)
        return;
    // Nothing left to find: the note starts again empty instead of growing with every download.
    if (paths_.empty() && note_ && ::ftruncate(note_.get(), 0) == 0)
        return;
    append('-', path);
}

void HiddenRecord::remove_all() noexcept
{
    std::lock_guard lock(mutex_);
    for (const auto& path : paths_)
        remove_noted(path);
    paths_.clear();
    drop_note();
}

void keep_hidden_file_notes_in(const std::string& folder)
{
    hidden_record().keep_notes_in(folder);
}

void remember_hidden_file(const std::string& path)
{
    hidden_record().remember(path);
}

void forget_hidden_file(const std::string& path)
{
    hidden_record().forget(path);
}

void remove_hidden_entry(const std::string& path)
{
    remove_noted(path);
    forget_hidden_file(path);
}

}  // namespace platform
