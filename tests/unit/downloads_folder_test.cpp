// Reading the download folder out of a user-dirs.dirs text.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/folders.h"

namespace {

TEST(DownloadsFolderSetting, UserDirsEntriesAreReadAsTheDesktopReadsThem)
{
    struct Case {
        std::string text;
        std::optional<std::string> folder;
    };
    const std::vector<Case> cases = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/u/Downloads"},
        {"# written by xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR = \"$HOME/下载/\"\n",
         "/home/u/下载"},
        {"XDG_DOWNLOAD_DIR=\"/srv/files\"\n", "/srv/files"},
        {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", "/home/u"},
        {"XDG_DOWNLOAD_DIR=\"/a\"\nXDG_DOWNLOAD_DIR=\"/b\"\n", "/b"},
        // The shell's escapes inside double quotes: \" \\ \$ \` stand for the character, a
        // backslash before anything else is itself.
        {R"(XDG_DOWNLOAD_DIR="$HOME/My \"DL\"")", "/home/u/My \"DL\""},
        {R"(XDG_DOWNLOAD_DIR="/srv/back\\slash\\")", "/srv/back\\slash\\"},
        {R"(XDG_DOWNLOAD_DIR="/srv/\$5 \`x\` \a")", "/srv/$5 `x` \\a"},
        {R"(XDG_DOWNLOAD_DIR="\$HOME/x")", std::nullopt},
        {R"(XDG_DOWNLOAD_DIR="$HOMEx/y")", std::nullopt},
        {R"(XDG_DOWNLOAD_DIR="$HOME/never closed\")", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"relative/dir\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIR=$HOME/unquoted\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::download_dir_from_user_dirs(c.text, "/home/u"), c.folder);
    }
    // A "$HOME" entry means nothing without a home.
    EXPECT_EQ(platform::download_dir_from_user_dirs("XDG_DOWNLOAD_DIR=\"$HOME/x\"", ""), std::nullopt);
}

}  // namespace
