// Path arithmetic and the placing of the user's and the application's folders.

#include <gtest/gtest.h>

#include <map>

#include "platform/groups/base_directory.h"
#include "platform/groups/path_text.h"

namespace {

using namespace platform::groups;

TEST(GroupsPathText, NormalizesJoinsAndResolves)
{
    // Empty text becomes ".", and a trailing slash survives. ".." above a relative start is kept,
    // but above "/" it is dropped.
    const std::pair<std::string, std::string> normalized[] = {
        {"", "."},
        {".", "."},
        {"./", "./"},
        {"a/./b//c", "a/b/c"},
        {"a/b/../c/", "a/c/"},
        {"a/..", "."},
        {"../../a", "../../a"},
        {"a/../../b", "../b"},
        {"/..", "/"},
        {"/a/../../b", "/b"},
        {"//a///b", "/a/b"},
    };
    for (const auto& [path, expected] : normalized)
        EXPECT_EQ(path_text::normalize(path), expected) << path;

    // join drops empty parts and normalizes the joined text. A later absolute part is appended
    // rather than restarting the path, and an empty list gives ".".
    EXPECT_EQ(path_text::join(std::vector<std::string>{"a", "", "b/", "../c"}), "a/c");
    EXPECT_EQ(path_text::join(std::vector<std::string>{"/x", "/y"}), "/x/y");
    EXPECT_EQ(path_text::join(std::vector<std::string>{}), ".");

    // resolve restarts at the rightmost absolute part and bases a relative result on the given
    // working folder. The result never keeps a trailing slash, except for "/" itself.
    EXPECT_EQ(path_text::resolve(std::vector<std::string>{"a", "/b", "c/"}, "/cwd"), "/b/c");
    EXPECT_EQ(path_text::resolve(std::vector<std::string>{"a", "../b"}, "/cwd"), "/cwd/b");
    EXPECT_EQ(path_text::resolve(std::vector<std::string>{}, "/cwd/"), "/cwd");
    EXPECT_EQ(path_text::resolve(std::vector<std::string>{"/"}, "/cwd"), "/");
}

TEST(GroupsPathText, TakesPathsApart)
{
    struct Case {
        std::string path, dirname, basename, extname;
    };
    // A trailing slash is ignored and a leading dot starts no extension. Only the last dot counts,
    // so "name." has the extension ".".
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b", "c.txt", ".txt"},
        {"/a/b/", "/a", "b", ""},
        {"a", ".", "a", ""},
        {"/", "/", "", ""},
        {"/a", "/", "a", ""},
        {"", ".", "", ""},
        {".bashrc", ".", ".bashrc", ""},
        {"x/archive.tar.gz", "x", "archive.tar.gz", ".gz"},
        {"name.", ".", "name.", "."},
        {"..", ".", "..", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_text::dirname(c.path), c.dirname) << c.path;
        EXPECT_EQ(path_text::basename(c.path), c.basename) << c.path;
        EXPECT_EQ(path_text::extname(c.path), c.extname) << c.path;
    }
    EXPECT_EQ(path_text::basename("/a/page.html", ".html"), "page");
    // The suffix is removed only when something would remain.
    EXPECT_EQ(path_text::basename("/a/.html", ".html"), ".html");  // never the whole name
    EXPECT_TRUE(path_text::is_absolute("/a"));
    EXPECT_FALSE(path_text::is_absolute("a/b"));
    EXPECT_FALSE(path_text::is_absolute(""));
}

// A user whose environment and folders the test decides.
FolderSources sources(std::map<std::string, std::string, std::less<>> environment)
{
    // The transparent std::less<> lets find take the string_view directly. user_folder knows only
    // DOCUMENTS; every other source is fixed.
    return {
        .environment = [environment](std::string_view name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        },
        .user_folder = [](std::string_view kind) -> std::optional<std::string> {
            if (kind == "DOCUMENTS")
                return "/home/u/Docs";
            return std::nullopt;
        },
        .downloads = []() -> std::optional<std::string> { return "/home/u/Downloads"; },
        .executable_folder = []() -> std::optional<std::string> { return "/opt/q"; },
        .temp = [] { return std::string("/tmp"); },
    };
}

TEST(GroupsBaseDirectory, PlacesTheApplicationsFoldersUnderTheXdgHomes)
{
    // XDG_CONFIG_HOME is relative and XDG_CACHE_HOME unset, so both must fall back to folders
    // under HOME.
    const auto set = sources({{"HOME", "/home/u"},
                              {"XDG_DATA_HOME", "/xdg/data"},
                              {"XDG_CONFIG_HOME", "relative"},
                              {"XDG_RUNTIME_DIR", "/run/user/1"}});
    // Application folders are the XDG home plus the identifier, with logs one level below AppData.
    // Executable is under HOME, and Resource comes from executable_folder.
    const std::pair<BaseDirectory, std::string> expected[] = {
        {BaseDirectory::AppData, "/xdg/data/tessavine"},
        {BaseDirectory::AppLocalData, "/xdg/data/tessavine"},
        {BaseDirectory::AppLog, "/xdg/data/tessavine/logs"},
        {BaseDirectory::AppConfig, "/home/u/.config/tessavine"},  // a relative XDG value does not count
        {BaseDirectory::AppCache, "/home/u/.cache/tessavine"},
        {BaseDirectory::Data, "/xdg/data"},
        {BaseDirectory::Font, "/xdg/data/fonts"},
        {BaseDirectory::Home, "/home/u"},
        {BaseDirectory::Download, "/home/u/Downloads"},
        {BaseDirectory::Document, "/home/u/Docs"},
        {BaseDirectory::Executable, "/home/u/.local/bin"},
        {BaseDirectory::Resource, "/opt/q"},
        {BaseDirectory::Runtime, "/run/user/1"},
        {BaseDirectory::Temp, "/tmp"},
    };
    for (const auto& [directory, path] : expected) {
        const auto found = base_directory_path(directory, "tessavine", set);
        // ASSERT stops at the first unresolved folder and prints its name and error.
        ASSERT_TRUE(found.has_value()) << base_directory_name(directory) << ": " << found.error();
        EXPECT_EQ(*found, path) << base_directory_name(directory);
    }
}

TEST(GroupsBaseDirectory, SaysWhichFolderIsMissing)
{
    // With nothing set, each error names the folder it could not place.
    const auto set = sources({});  // no HOME, no XDG variables
    EXPECT_EQ(base_directory_path(BaseDirectory::AppData, "tessavine", set).error(),
              "the AppData folder is not known on this system");
    EXPECT_EQ(base_directory_path(BaseDirectory::Video, "tessavine", set).error(),
              "the Video folder is not known on this system");
    EXPECT_EQ(base_directory_path(BaseDirectory::Runtime, "tessavine", set).error(),
              "the Runtime folder is not known on this system");
}

TEST(GroupsBaseDirectory, ReadsNumbersAndNames)
{
    // Numbers run from 1 (Audio) to 23 (Template), so 0, 24 and -1 are out of range. Names are
    // case-sensitive, and fractions and null are refused.
    EXPECT_EQ(base_directory_from(1), BaseDirectory::Audio);
    EXPECT_EQ(base_directory_from(14), BaseDirectory::AppData);
    EXPECT_EQ(base_directory_from(23), BaseDirectory::Template);
    EXPECT_EQ(base_directory_from("AppLog"), BaseDirectory::AppLog);
    for (const nlohmann::json& bad : {nlohmann::json(0), nlohmann::json(24), nlohmann::json(-1),
                                      nlohmann::json("appdata"), nlohmann::json(1.5), nlohmann::json()})
        EXPECT_FALSE(base_directory_from(bad).has_value()) << bad.dump();
}

}  // namespace
