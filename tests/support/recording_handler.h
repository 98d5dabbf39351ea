#pragma once
// The desktop a test sees: one recording handler, the default for every file type and link
// scheme the program may hand to the desktop, and none of the machine's own applications, so
// whatever is installed here can never be started by a test. The handler writes down what it
// was asked to open; the test reads it back.
//
//   test_support::UserFolders folders;              // every test that has user folders has one
//   ... the page clicks "打开文件" ...
//   EXPECT_EQ(folders.handler.wait_for(1), std::vector<std::string>{saved_path});
//
// A file arrives as its path, a link as the link itself. A type or scheme left out of the
// lists below has no application at all, so opening it fails. There is no session bus either:
// GIO would start one for a launch, and it would outlive the test.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scoped_environment.h"

namespace test_support {

inline constexpr std::array<std::string_view, 9> kRecordedFileTypes = {
    "application/pdf", "application/octet-stream",
    "application/zip", "text/plain",
    "text/html",       "image/png",
    "image/jpeg",      "image/gif",
    "inode/directory",
};
inline constexpr std::array<std::string_view, 5> kRecordedSchemes = {"http", "https", "mailto", "tel", "ftp"};

class RecordingHandler {
public:
    // Sets up the process's desktop (once; GLib reads these folders once per process) and has
    // the handler write this test's openings to `record`, through the environment that every
    // program started from here inherits.
    explicit RecordingHandler(std::filesystem::path record);
    RecordingHandler(const RecordingHandler&) = delete;
    RecordingHandler& operator=(const RecordingHandler&) = delete;

    // Everything opened so far, in order.
    std::vector<std::string> opened() const;

    // Waits until `count` openings have come (or 20 s have passed), then a little longer, so
    // that one that should not have happened has had the same time to show. `pass_time` turns
    // the caller's loop in a window test; without it the wait sleeps.
    using PassTime = std::function<void(std::chrono::milliseconds)>;
    std::vector<std::string> wait_for(std::size_t count, const PassTime& pass_time = {}) const;

private:
    std::filesystem::path record_;
    ScopedEnvironment environment_;
};

}  // namespace test_support
