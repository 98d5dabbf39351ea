// open_file: only this run's downloads reach the desktop's default application.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/downloaded_files.h"
#include "app/open_file.h"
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

// A desktop with one PDF application, made for the test: a handler that appends the
// path it was asked to open to a record file. GIO reads these folders once per process,
// so the opening runs in a fresh child process that starts with this desktop.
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
        fs::create_directories(root / "data" / "applications");
        fs::create_directories(root / "config");
        record_ = root / "opened.txt";

        std::ofstream(root / "record.sh") << "printf '%s\\n' \"$1\" >> '" << record_.string() << "'\n";
        std::ofstream(root / "data" / "applications" / "quorlinth-test-viewer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Test viewer\nNoDisplay=true\n"
            << "Exec=/bin/sh " << (root / "record.sh").string() << " %f\n"
            << "MimeType=application/pdf;\n";
        std::ofstream(root / "config" / "mimeapps.list")
            << "[Default Applications]\napplication/pdf=quorlinth-test-viewer.desktop\n";

        saved_ = downloads_ / "第一章 a.pdf";
        std::ofstream(saved_) << "%PDF-1.4\n%test\n";
        app::downloaded_files().insert(saved_.string());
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
                ::setenv("XDG_DATA_HOME", (fs::path(folder) / "data").c_str(), 1);
                ::setenv("XDG_CONFIG_HOME", (fs::path(folder) / "config").c_str(), 1);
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

    // The paths the test viewer was started with, once `count` have come or time is up.
    std::vector<std::string> opened(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (read_lines(record_).size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A launch that should not have happened would have had the same time to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return read_lines(record_);
    }

    static constexpr const char* kRootVariable = "QUORLINTH_OPEN_FILE_TEST_ROOT";
    std::optional<test_support::TemporaryFolder> owned_;
    test_support::ScopedEnvironment env_;
    fs::path root_;
    fs::path downloads_;
    fs::path record_;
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

TEST_F(OpenFile, SavedFileDeletedSinceIsAnIOError)
{
    fs::remove(saved_);
    const auto answers = open_in_child({saved_.string()});
    EXPECT_EQ(answers, (std::vector<std::string>{"IO error"}));
    EXPECT_TRUE(opened(0).empty());
}

}  // namespace
