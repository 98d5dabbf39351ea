// The name a download the web view started gets: the server's suggestion, else the address,
// else "download"; always one entry inside the folder; numbered before its extension.

#include <string>

#include <gtest/gtest.h>

#include "platform/downloads/download_name.h"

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
        {"", "http://site/files/%FF.bin", "%FF.bin"},                  // not UTF-8 once decoded: as written
        {"", "http://site/files/a%2F..%2F..%2Fx", "a_.._.._x"},        // encoded slashes stay in the name
        {"", "http://site/files/%2E%2E", "download"},                   // the parent folder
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
        EXPECT_EQ(platform::engine_download_names(c.suggested, c.address).first, c.name) << c.suggested << " " << c.address;
}

TEST(EngineDownloadName, NumbersBeforeTheExtension)
{
    const struct {
        const char* name;
        long long n;
        const char* candidate;
    } cases[] = {
        {"notes.docx", 0, "notes.docx"},   {"notes.docx", 1, "notes_1.docx"},
        {"notes.docx", 12, "notes_12.docx"}, {"archive.tar.gz", 2, "archive.tar_2.gz"},
        {"download", 3, "download_3"},     {".profile", 1, ".profile_1"},
        {"a.", 1, "a_1."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::engine_download_names(c.name, "").at(c.n), c.candidate) << c.name << " " << c.n;
}

}  // namespace
