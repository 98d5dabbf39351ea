// Hidden files noted as they appear: a run killed half-way leaves its note, and the next
// start removes what it lists, but never a file a live run still writes, nor a user's
// file that only looks like ours.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/when_complete/hidden_record.h"
#include "support/folder_contents.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

void plant(const fs::path& path)
{
    std::ofstream(path) << "bytes\n";
}

TEST(HiddenFiles, TheNextStartRemovesWhatAKilledRunNotedAndNothingElse)
{
    test_support::TemporaryFolder root;
    const fs::path notes = root.path() / "notes";
    const fs::path downloads = root.path() / "Downloads";
    fs::create_directories(downloads);
    const fs::path written = downloads / ".partial-1111111111111111";
    const fs::path engines = downloads / ".partial-1111111111111111.wkdownload";
    const fs::path linked = downloads / ".partial-2222222222222222";
    const fs::path users = downloads / ".partial-3333333333333333";
    plant(users);

    // A run that notes two files, lets one go, and is still writing.
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t run = fork();
    if (run == 0) {
        platform::keep_hidden_file_notes_in(notes);
        for (const auto& path : {written, engines, linked}) {
            platform::remember_hidden_file(path);
            plant(path);
        }
        // No longer ours: whatever stands under this name from now on is someone else's.
        platform::forget_hidden_file(linked);
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        (void)!read(hold[0], &byte, 1);
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    // A second instance starts while the first runs: it takes nothing of the first one's.
    platform::keep_hidden_file_notes_in(notes);
    EXPECT_TRUE(fs::exists(written));
    EXPECT_TRUE(fs::exists(engines));

    kill(run, SIGKILL);
    waitpid(run, nullptr, 0);
    EXPECT_TRUE(fs::exists(written)) << "a kill runs no clean-up of its own";

    // The next start after the kill.
    platform::keep_hidden_file_notes_in(notes);
    EXPECT_FALSE(fs::exists(written));
    EXPECT_FALSE(fs::exists(engines));
    EXPECT_EQ(read_file(linked), "bytes\n");
    EXPECT_EQ(read_file(users), "bytes\n");
    // Only this process's own note is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(notes), fs::directory_iterator()), 1);
}

TEST(HiddenFiles, AnEntryTheKillCutShortIsNoPath)
{
    test_support::TemporaryFolder root;
    const fs::path notes = root.path() / "notes";
    fs::create_directories(notes);
    const fs::path whole = root.path() / ".partial-4444444444444444";
    // The user's file whose name the cut entry happens to spell.
    const fs::path users = root.path() / ".partial-44";
    plant(whole);
    plant(users);
    using namespace std::string_literals;
    std::ofstream(notes / "4000001-0.hidden-files", std::ios::binary)
        << "+"s + whole.string() + '\0' + "+" + users.string();

    platform::keep_hidden_file_notes_in(notes);
    EXPECT_FALSE(fs::exists(whole));
    EXPECT_EQ(read_file(users), "bytes\n");
    EXPECT_FALSE(fs::exists(notes / "4000001-0.hidden-files"));
}

}  // namespace
