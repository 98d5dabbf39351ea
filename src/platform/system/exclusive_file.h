#pragma once
// Files made only where no entry stands yet, written whole, and the system's wording of
// their failures ("No such file or directory (os error 2)").

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <utility>

namespace platform {

// Owns one open file descriptor; closes it when dropped.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1);

    // Closes now and reports what close(2) said: on some file systems the last write
    // error only shows up there.
    std::expected<void, std::string> close();

private:
    int fd_ = -1;
};

// Why an exclusive creation made no file: an entry of that name is there, or the file
// system failed with `text`.
struct CreateError {
    bool already_present = false;
    std::string text;

    static CreateError present() { return {true, {}}; }
    static CreateError failed(std::string text) { return {false, std::move(text)}; }
};

// Creates a new, empty file open for writing, in one step that fails when any entry of
// that name exists (a file, a folder, a link, a dangling link: all count as present).
std::expected<UniqueFd, CreateError> create_new_file(const std::string& path);

// Writes every byte or fails with the file system's text.
std::expected<void, std::string> write_all(int fd, std::span<const std::byte> bytes);

// Removes a file; failures are ignored (used to clear away a file that was left half written).
void remove_file(const std::string& path) noexcept;

// The system's message for an errno value, then " (os error N)".
std::string os_error_text(int code);

}  // namespace platform
