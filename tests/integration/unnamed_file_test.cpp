// Files written before they have a name, and linked into place under the first free name
// without ever replacing an entry: on a real folder, in both the anonymous and the
// hidden-name form.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/system/free_name.h"
#include "platform/system/when_complete/unnamed_file.h"
#include "support/folder_contents.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::NameSeries;
using platform::UnnamedFile;
using test_support::names_in;
using test_support::read_file;

// Tests a file that is written before it has a name and only later linked into a folder, run once
// in each Form: with no folder entry at all, or behind one hidden name. Each test makes the file
// through create, writes bytes, then links it with link_as or with link_under_first_free_name,
// which tries the names of a NameSeries until one is free. Linking must never replace an entry of
// any kind. Failures come back as file-system text. The last test checks that hidden names go away
// when the process ends.
std::span<const std::byte> bytes_of(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Each TEST_P below runs once per value, as set up at 524.
enum class Form { Anonymous, Hidden };

class UnnamedFileTest : public ::testing::TestWithParam<Form> {
protected:
    std::expected<UnnamedFile, std::string> create(const fs::path& folder) const
    {
        return GetParam() == Form::Anonymous ? UnnamedFile::create_in(folder.string())
                                             : UnnamedFile::create_hidden_in(folder.string());
    }

    std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

    test_support::TemporaryFolder folder_;
};

TEST_P(UnnamedFileTest, HasNoTrustedNameUntilLinkedThenKeepsItsIdentity)
{
    auto file = create(folder_.path());
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(file->has_hidden_name(), GetParam() == Form::Hidden);
    ASSERT_TRUE(file->write(bytes_of("%PDF-1.7 whole")).has_value());
    // Nothing a user would open: no entry at all, or one hidden name.
    EXPECT_EQ(names_in(folder_.path()).size(), GetParam() == Form::Hidden ? 1u : 0u);

    ASSERT_TRUE(file->link_as(path("a.pdf")).has_value());
    ASSERT_TRUE(file->close().has_value());
    EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{"a.pdf"});
    EXPECT_EQ(read_file(path("a.pdf")), "%PDF-1.7 whole");
    // The linked name must be the very file that was written: its device and inode equal the
    // identity the object reports.
    struct stat status {};
    ASSERT_EQ(::stat(path("a.pdf").c_str(), &status), 0);
    EXPECT_EQ(file->identity(), (platform::FileIdentity{status.st_dev, status.st_ino}));
    // New files get 0644 less the process umask; for example, umask 022 gives 0644 and umask 077
    // gives 0600.
    EXPECT_EQ(
        status.st_mode & 0777, 0644 & ~[] {
            // The umask can only be read by setting it, so set 0 and then put the old value
            // straight back.
            const mode_t m = ::umask(0);
            ::umask(m);
            return m;
        }());
}

TEST_P(UnnamedFileTest, DroppedUnlinkedLeavesNothing)
{
    {
        auto file = create(folder_.path());
        ASSERT_TRUE(file.has_value()) << file.error();
        ASSERT_TRUE(file->write(bytes_of("partial")).has_value());
    }
    // Dropping the object before any link leaves nothing behind, and that includes the hidden name
    // in the Hidden form.
    EXPECT_TRUE(names_in(folder_.path()).empty());
}

TEST_P(UnnamedFileTest, NeverReplacesAnEntryOfAnyKind)
{
    std::ofstream(path("file.pdf")) << "the user's own";
    fs::create_directory(path("folder.pdf"));
    // This link points at nothing, so fs::exists would call the name free. link_as must still
    // treat it as taken, and 464 checks the link was never followed to create its target.
    fs::create_symlink(path("nowhere"), path("dangling.pdf"));
    auto file = create(folder_.path());
    ASSERT_TRUE(file.has_value()) << file.error();
    for (const char* taken : {"file.pdf", "folder.pdf", "dangling.pdf"}) {
        SCOPED_TRACE(taken);
        const auto linked = file->link_as(path(taken));
        ASSERT_FALSE(linked.has_value());
        EXPECT_TRUE(linked.error().already_present);
    }
    EXPECT_EQ(read_file(path("file.pdf")), "the user's own");
    EXPECT_TRUE(fs::is_symlink(path("dangling.pdf")));
    EXPECT_FALSE(fs::exists(path("nowhere")));
}

TEST_P(UnnamedFileTest, WalkLinksUnderTheFirstFreeName)
{
    std::ofstream(path("a.pdf")) << "kept";
    fs::create_directory(path("a_1.pdf"));
    auto file = create(folder_.path());
    ASSERT_TRUE(file.has_value()) << file.error();
    const auto linked = platform::link_under_first_free_name(*file, folder_.string(), NameSeries{"a.pdf", "a", ".pdf"});
    ASSERT_TRUE(linked.has_value()) << linked.error();
    // a.pdf is a file and a_1.pdf is a folder, so both are taken and the walk goes on to a_2.pdf.
    EXPECT_EQ(*linked, path("a_2.pdf"));
    EXPECT_EQ(read_file(path("a.pdf")), "kept");
}

// Files finished at the same moment under the same wanted name each get one of their own.
TEST_P(UnnamedFileTest, ConcurrentWalksNeverShareAName)
{
    // With 16 racing files the expected names are notes.docx plus notes_1 to notes_15: no gap, and
    // no name used twice.
    constexpr int kCount = 16;
    std::vector<std::string> answers(kCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCount; ++i)
        threads.emplace_back([&, i] {
            auto file = create(folder_.path());
            if (!file)
                return;
            const std::string body = "body " + std::to_string(i);
            if (!file->write(bytes_of(body)))
                return;
            auto linked = platform::link_under_first_free_name(*file, folder_.string(),
                                                               NameSeries{"notes.docx", "notes", ".docx"});
            // On failure the error text is stored in place of a path, so the content check below
            // fails and shows it.
            answers[i] = linked ? *linked : linked.error();
        });
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> expected = {"notes.docx"};
    for (int i = 1; i < kCount; ++i)
        expected.insert("notes_" + std::to_string(i) + ".docx");
    EXPECT_EQ(names_in(folder_.path()), expected);
    // Each name must hold its own thread's body, which shows that no link replaced another.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(read_file(answers[i]), "body " + std::to_string(i));
}

TEST_P(UnnamedFileTest, FailuresCarryTheFileSystemText)
{
    const auto missing = create(folder_.path() / "missing");
    ASSERT_FALSE(missing.has_value());
    // Errors read as the system message followed by "(os error N)".
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

    auto file = create(folder_.path());
    ASSERT_TRUE(file.has_value()) << file.error();
    // The explicit length of 7 keeps the embedded NUL; a bare literal would end the name after
    // "a".
    const auto nul = file->link_as(path(std::string("a\0b.pdf", 7)));
    ASSERT_FALSE(nul.has_value());
    // already_present is false here, which separates a bad name from a taken one.
    EXPECT_FALSE(nul.error().already_present);
    EXPECT_EQ(nul.error().text, "file name contains a NUL byte");
    const auto nowhere = file->link_as((folder_.path() / "missing" / "a.pdf").string());
    ASSERT_FALSE(nowhere.has_value());
    EXPECT_EQ(nowhere.error().text, "No such file or directory (os error 2)");
}

// The name generator gives each instantiated test a readable suffix, Anonymous or Hidden.
INSTANTIATE_TEST_SUITE_P(Forms, UnnamedFileTest, ::testing::Values(Form::Anonymous, Form::Hidden),
                         [](const auto& info) { return info.param == Form::Anonymous ? "Anonymous" : "Hidden"; });

// The event loop ends the process with quick_exit; a plain exit must clean up as well.
TEST(UnnamedFileExit, HiddenNamesAreRemovedWhenTheProcessEnds)
{
    test_support::TemporaryFolder folder;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string where = folder.string();
    EXPECT_EXIT(
        {
            // A local: neither way out runs its destructor.
            auto file = UnnamedFile::create_hidden_in(where);
            std::quick_exit(file ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            auto file = UnnamedFile::create_hidden_in(where);
            std::exit(file ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Neither child runs the file's destructor. The hidden name must therefore be removed by
    // something that runs at both quick_exit and exit, or this folder would not be empty.
    EXPECT_TRUE(names_in(folder.path()).empty());
}

}  // namespace
