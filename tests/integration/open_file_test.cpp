// open_file: only this run's downloads reach the desktop's default application.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/downloaded_files.h"
#include "app/open_file.h"
#include "platform/system/open_download.h"
#include "platform/system/file_identity.h"
#include "support/leftover_processes.h"
#include "support/recording_handler.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> read_lines(const fs::path& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// The desktop's PDF application is the test's recording handler. The opening runs in a
// child process started clean, with no display and no session bus.
class OpenFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The child runs this test again from the start: it must find the parent's folder.
        if (const char* shared = std::getenv(kRootVariable)) {
            root_ = shared;
        } else {
            owned_.emplace();
            root_ = owned_->path();
            env_.set(kRootVariable, root_.string());
        }
        const fs::path root = root_;
        downloads_ = root / "Downloads";
        fs::create_directories(downloads_);
        handler_.emplace(root / "opened");

        saved_ = downloads_ / "第一章 a.pdf";
        std::ofstream(saved_) << "%PDF-1.4\n%test\n";
        app::downloaded_files().insert(saved_.string(), platform::entry_at(saved_.string())->identity);
    }

    // Runs open_file on each path in a child process set up with the test desktop;
    // returns each answer: "opened" or the error text.
    std::vector<std::string> open_in_child(const std::vector<std::string>& paths)
    {
        const fs::path answers = root_ / "answers.txt";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child hands its answers back through a file.
        const std::string folder = root_.string();
        EXPECT_EXIT(
            {
                // Keep the launch away from any session bus of the machine.
                ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/no-bus").c_str(), 1);
                ::unsetenv("DISPLAY");
                std::ofstream out(answers);
                for (const auto& path : paths) {
                    const auto opened = app::open_file(path);
                    out << (opened ? std::string("opened") : opened.error()) << '\n';
                }
                out.close();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        return read_lines(answers);
    }

    // The paths the desktop's application was started with, once `count` have come or time is up.
    std::vector<std::string> opened(std::size_t count) { return handler_->wait_for(count); }

    static constexpr const char* kRootVariable = "QUORLINTH_OPEN_FILE_TEST_ROOT";
    test_support::LeftoverProcessCheck leftovers_;
    std::optional<test_support::TemporaryFolder> owned_;
    test_support::ScopedEnvironment env_;
    std::optional<test_support::RecordingHandler> handler_;
    fs::path root_;
    fs::path downloads_;
    fs::path saved_;
};

TEST_F(OpenFile, OpensASavedFileWithTheDefaultApplicationEachTimeItIsAsked)
{
    const auto answers = open_in_child({saved_.string(), saved_.string()});
    EXPECT_EQ(answers, (std::vector<std::string>{"opened", "opened"}));
    EXPECT_EQ(opened(2), (std::vector<std::string>{saved_.string(), saved_.string()}));
}

TEST_F(OpenFile, RefusesEveryPathNotSavedInThisRunAndStartsNothing)
{
    const fs::path earlier_run = downloads_ / "earlier.pdf";
    std::ofstream(earlier_run) << "%PDF-1.4\n";
    std::string upper = saved_.string();
    upper.replace(upper.find("a.pdf"), 5, "A.pdf");
    std::string doubled_separator = saved_.string();
    doubled_separator.replace(doubled_separator.find("/Downloads"), 1, "//");

    const std::vector<std::string> refused = {
        earlier_run.string(),
        downloads_.string(),
        "",
        upper,
        doubled_separator,
        (downloads_ / ".." / "Downloads" / saved_.filename()).string(),
        "/bin/sh",
        "https://example.com/a.pdf",
    };
    const auto answers = open_in_child(refused);
    EXPECT_EQ(answers, std::vector<std::string>(refused.size(), app::kOpenFileRefusedText));
    EXPECT_TRUE(opened(0).empty());
}

// The path text still matches, but the name was pointed elsewhere after the download.
// Refused before anything reaches the desktop, so no child process is needed.
TEST_F(OpenFile, RefusesASavedNameThatNoLongerNamesTheSavedFile)
{
    const fs::path elsewhere = root_ / "elsewhere.pdf";
    const fs::path moved_aside = root_ / "moved-aside.pdf";
    const struct {
        const char* what;
        std::function<void()> swap;
    } cases[] = {
        {"a link to another file",
         [&] {
             fs::remove(saved_);
             fs::create_symlink(elsewhere, saved_);
         }},
        // Following it would even reach the saved file: a link is refused as such.
        {"a link to the saved file itself",
         [&] {
             fs::rename(saved_, moved_aside);
             fs::create_symlink(moved_aside, saved_);
         }},
        {"another file moved over it", [&] { fs::rename(elsewhere, saved_); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(saved_);
        std::ofstream(saved_) << "%PDF-1.4\n%test\n";
        std::ofstream(elsewhere) << "%PDF-1.4\n%not the download\n";
        app::downloaded_files().insert(saved_.string(), platform::entry_at(saved_.string())->identity);
        c.swap();
        const auto answer = app::open_file(saved_.string());
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), app::kOpenFileRefusedText);
    }
}

// A page can have the web view save a file of any name and content, then ask to open it:
// nothing that would run reaches the desktop, and the file stays where it is. A text file
// beside them still opens.
TEST_F(OpenFile, RefusesASavedFileThatWouldRunSomethingAndLeavesIt)
{
    const std::string elf("\x7f"
                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3e\0",
                          20);
    const struct {
        const char* name;
        std::string content;
        fs::perms extra = fs::perms::none;
    } launchers[] = {
        {"evil.desktop", "[Desktop Entry]\nType=Application\nName=Notes\nExec=sh -c 'touch /tmp/owned'\n"},
        {"EVIL.DESKTOP", "[Desktop Entry]\nType=Application\nExec=true\n"},
        {"run.sh", "echo owned\n"},                      // a script by its name alone
        {"notes", "#!/bin/sh\necho owned\n"},            // by its first line alone
        {"notes.txt", "#!/usr/bin/python3\nprint()\n"},  // whatever its name says
        {"tool.py", "print('owned')\n"},
        {"page.js", "console.log('owned');\n"},
        {"program", elf},  // by its first bytes alone
        {"setup.exe", std::string("MZ\x90\0\x03\0\0\0", 8)},
        {"report.pdf", "%PDF-1.4\n", fs::perms::owner_exec},  // marked executable
    };
    std::vector<std::string> paths;
    for (const auto& l : launchers) {
        const fs::path path = downloads_ / l.name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << l.content;
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | l.extra);
        app::downloaded_files().insert(path.string(), platform::entry_at(path.string())->identity);
        paths.push_back(path.string());
    }
    const fs::path text = downloads_ / "plain notes.txt";
    std::ofstream(text) << "exam notes\n";
    app::downloaded_files().insert(text.string(), platform::entry_at(text.string())->identity);

    std::vector<std::string> asked = paths;
    asked.push_back(text.string());
    const auto answers = open_in_child(asked);
    std::vector<std::string> expected(paths.size(), platform::kLaunchesSomethingText);
    expected.push_back("opened");
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(opened(1), std::vector<std::string>{text.string()});
    for (const auto& path : paths)
        EXPECT_TRUE(fs::exists(path)) << path;
}

TEST_F(OpenFile, SavedFileDeletedSinceIsAnIOError)
{
    fs::remove(saved_);
    const auto answers = open_in_child({saved_.string()});
    EXPECT_EQ(answers, (std::vector<std::string>{"IO error"}));
    EXPECT_TRUE(opened(0).empty());
}

}  // namespace
