// The name a download the web view started gets: the server's suggestion, else the address,
// else "download"; always one entry inside the folder; numbered before its extension.

#include <string>

#include <gtest/gtest.h>

#include "platform/system/download_name.h"

namespace {

TEST(EngineDownloadName, ComesFromTheSuggestionElseTheAddressAndNeverLeavesTheFolder)
{
    const struct {
        const char* suggested;
        const char* address;
        const char* name;
    } cases[] = {
        {"notes.docx", "http://site/files/get?id=1", "notes.docx"},
        {"", "http://site/files/a%20b.pdf?x=1/y#p/2", "a b.pdf"},
        {"", "http://site/files/%E4%B8%AD.txt", "中.txt"},
        {"", "http://site/files/%FF.bin", "%FF.bin"},            // not UTF-8 once decoded: as written
        {"", "http://site/files/a%2F..%2F..%2Fx", "a_.._.._x"},  // encoded slashes stay in the name
        {"", "http://site/files/%2E%2E", "download"},            // the parent folder
        {"..", "http://site/files/a.txt", "download"},
        {".", "http://site/files/a.txt", "download"},
        {"", "http://site/files/", "download"},
        {"", "http://site", "download"},
        {"", "", "download"},
        {"a<b>:\"c\"|d?*.txt", "http://site/", "a_b___c__d__.txt"},
        {"../../x", "http://site/", ".._.._x"},
        {"C:\\Users\\x.txt", "http://site/", "C__Users_x.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::engine_download_names(c.suggested, c.address).first, c.name)
            << c.suggested << " " << c.address;
}

TEST(EngineDownloadName, NumbersBeforeTheExtension)
{
    const struct {
        const char* name;
        long long n;
        const char* candidate;
    } cases[] = {
        {"notes.docx", 0, "notes.docx"},
        {"notes.docx", 1, "notes_1.docx"},
        {"notes.docx", 12, "notes_12.docx"},
        {"archive.tar.gz", 2, "archive.tar_2.gz"},
        {"download", 3, "download_3"},
        {".profile", 1, ".profile_1"},
        {"a.", 1, "a_1."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::engine_download_names(c.name, "").at(c.n), c.candidate) << c.name << " " << c.n;
}

// A folder that takes names of at most `limit` bytes: what goes is the end of the part
// before the number and the extension, in whole UTF-8 characters.
TEST(EngineDownloadName, ShortenedToTheFolderLimitBeforeNumberAndExtension)
{
    const std::string long_extension = "a." + std::string(40, 'x');
    const struct {
        std::string name;
        long long n;
        std::size_t limit;
        std::string candidate;
    } cases[] = {
        {"notes.docx", 0, 10, "notes.docx"},  // exactly the limit
        {"notes.docx", 1, 12, "notes_1.docx"},
        {"notes.docx", 10, 12, "note_10.docx"},
        {"notes.docx", 0, 8, "not.docx"},
        {"中文名字.txt", 0, 12, "中文.txt"},  // 8 bytes of room hold two characters, not 2⅔
        {"中文名字.txt", 1, 12, "中文_1.txt"},
        {"中文名字.txt", 1, 13, "中文_1.txt"},
        {"中文名字.txt", 1, 15, "中文名_1.txt"},
        {"download", 123, 6, "do_123"},
        {".profile", 0, 5, ".prof"},              // a leading dot starts no extension
        {long_extension, 0, 12, "a.xxxxxxxxxx"},  // nor does one too long to be a type
        {long_extension, 1, 12, "a.xxxxxxxx_1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::engine_download_names(c.name, "").at(c.n, c.limit), c.candidate)
            << c.name << " " << c.n << " " << c.limit;
}

}  // namespace
