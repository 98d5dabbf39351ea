// The desktop's default application: what it is handed, and that it runs on its own, with
// none of the program's output.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/system/default_app.h"
#include "support/app_harness.h"

namespace {

namespace fs = std::filesystem;
using testing::UnorderedElementsAre;

// The output file lies under the fixture's folders and is declared after them, so folders exists
// before output_ is built from it.
class DefaultApp : public testing::Test {
protected:
    // Runs `open` with this process's standard output and error going to a file of the test;
    // a handler given them keeps writing there after `open` is back.
    void with_output_captured(const std::function<void()>& open)
    {
        // Flushing first sends output buffered before the capture to the real stdout and stderr,
        // not into the file.
        std::fflush(stdout);
        std::fflush(stderr);
        const int saved_out = ::dup(STDOUT_FILENO);
        const int saved_err = ::dup(STDERR_FILENO);
        // dup2 clears close-on-exec on descriptors 1 and 2, so a handler started inside `open`
        // inherits the capture file and anything it prints lands there too.
        const int capture = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(capture, 0);
        ::dup2(capture, STDOUT_FILENO);
        ::dup2(capture, STDERR_FILENO);
        ::close(capture);
        open();
        // Flushing before restoring puts the program's own buffered output from `open` into the
        // file, where output() can see it.
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(saved_out, STDOUT_FILENO);
        ::dup2(saved_err, STDERR_FILENO);
        ::close(saved_out);
        ::close(saved_err);
    }
    std::string output() const
    {
        std::ifstream file(output_);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    test_support::UserFolders folders;
    fs::path output_ = folders.root() / "program-output.txt";
};

TEST_F(DefaultApp, HandsFilesAndLinksOverWithNoneOfTheProgramsOutput)
{
    // The name has non-ASCII characters and a space, to check the path is handed over as one
    // unchanged argument.
    const fs::path pdf = folders.downloads() / "第一章 a.pdf";
    std::ofstream(pdf) << "%PDF-1.4\n%test\n";
    // The query holds '&', so the link must reach the handler whole.
    const std::string link = "https://www.quorlinth.com/exam?id=7&part=2";
    std::expected<void, std::string> opened_file, opened_link;
    with_output_captured([&] {
        opened_file = platform::open_with_default_app(pdf.string());
        opened_link = platform::open_uri_with_default_app(link);
    });
    EXPECT_TRUE(opened_file) << opened_file.error();
    EXPECT_TRUE(opened_link) << opened_link.error();
    // The two launches may finish in either order, hence the unordered match on the two recorded
    // targets.
    EXPECT_THAT(folders.handler().wait_for(2), UnorderedElementsAre(pdf.string(), link));
    // An empty file means neither this process nor the started handler wrote to stdout or stderr.
    EXPECT_EQ(output(), "");
}

TEST_F(DefaultApp, ATargetNoApplicationHandlesIsAnErrorAndStartsNothing)
{
    const fs::path document = folders.downloads() / "lecture.mp3";
    std::ofstream(document) << "ID3\x03" << std::string(64, '\0');
    // Both a file of a type the test expects no application to take and a path that does not exist
    // must fail with a non-empty message.
    for (const std::string& target : {document.string(), std::string("/no/such/file.pdf")}) {
        const auto opened = platform::open_with_default_app(target);
        ASSERT_FALSE(opened) << target;
        EXPECT_FALSE(opened.error().empty());
    }
    const auto link = platform::open_uri_with_default_app("gopher://example.com/");
    ASSERT_FALSE(link);
    EXPECT_FALSE(link.error().empty());
    // wait_for(0) coming back empty shows no handler was started by any of the failing calls.
    EXPECT_TRUE(folders.handler().wait_for(0).empty());
}

}  // namespace
