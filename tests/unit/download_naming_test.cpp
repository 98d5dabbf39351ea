// The name a download gets from its URL text, and the walk to the first free path.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/download_name.h"
#include "util/text.h"

namespace {

using platform::CreateError;
using Claimed = std::expected<void, CreateError>;

// Stands in for the file system: the first `present` offers are taken, the next is made.
struct FakeFolder {
    // present is how many of the first offers are refused as already existing; offered records
    // every path tried, in order.
    int present = 0;
    std::vector<std::string> offered;

    // The lambda captures this, so the FakeFolder must outlive the walk. With present = 2, offers
    // one and two are refused and the third is created.
    platform::ClaimPath creator()
    {
        return [this](const std::string& path) -> Claimed {
            offered.push_back(path);
            if (static_cast<int>(offered.size()) <= present)
                return std::unexpected(CreateError::present());
            return {};
        };
    }
};

// url_end is appended to a fixed host. name is the expected file name, and next1 and next2 are the
// first two numbered candidates.
struct NamingCase {
    std::string url_end;
    std::string name;
    std::string next1;
    std::string next2;
};

TEST(DownloadNaming, NamesAndCandidatesFollowTheUrlText)
{
    // The segment is taken after the last "/" anywhere in the URL, even inside the query, as
    // "/get?f=a/b" gives "b". The first "?" then ends it, while "#" is kept. Percent escapes are
    // decoded only when they form valid UTF-8. Decoded slashes and refused characters become "_".
    // Only a lowercase ".pdf" is treated as the ending, so "Report.PDF" gets ".pdf" added before
    // numbering.
    const std::vector<NamingCase> cases = {
        {"/docs/a.pdf", "a.pdf", "a_1.pdf", "a_2.pdf"},
        {"/docs/Report.PDF?id=3", "Report.PDF", "Report.PDF_1.pdf", "Report.PDF_2.pdf"},
        {"/q.pdf?x=1?y=2", "q.pdf", "q_1.pdf", "q_2.pdf"},
        {"/get?f=a/b", "b.pdf", "b_1.pdf", "b_2.pdf"},
        {"/a.pdf#p=2", "a.pdf#p=2.pdf", "a.pdf#p=2_1.pdf", "a.pdf#p=2_2.pdf"},
        {"/file", "file.pdf", "file_1.pdf", "file_2.pdf"},
        {"/dir/", ".pdf", "_1.pdf", "_2.pdf"},
        {"/%E4%B8%AD.pdf", "中.pdf", "中_1.pdf", "中_2.pdf"},
        {"/%FF.pdf", "%FF.pdf", "%FF_1.pdf", "%FF_2.pdf"},
        {"/a%2Fb.pdf", "a_b.pdf", "a_b_1.pdf", "a_b_2.pdf"},
        {"/a%3Cb%3E.pdf", "a_b_.pdf", "a_b__1.pdf", "a_b__2.pdf"},
        {"/a+b%20c.pdf", "a+b c.pdf", "a+b c_1.pdf", "a+b c_2.pdf"},
        {"/%4a.pdf", "J.pdf", "J_1.pdf", "J_2.pdf"},
        {"/100%.pdf", "100%.pdf", "100%_1.pdf", "100%_2.pdf"},
        {"/a%2", "a%2.pdf", "a%2_1.pdf", "a%2_2.pdf"},
        {"/a.pdf%3Fb", "a.pdf_b.pdf", "a.pdf_b_1.pdf", "a.pdf_b_2.pdf"},
        {"/x.pdf.pdf", "x.pdf.pdf", "x_1.pdf", "x_2.pdf"},
        {"/a_1.pdf", "a_1.pdf", "a_1_1.pdf", "a_1_2.pdf"},
        {"/%2e%70%64%66", ".pdf.pdf", "_1.pdf", "_2.pdf"},
        // Beyond the table: the remaining refused characters, a decoded NUL kept as is,
        // overlong UTF-8 left undecoded, and no slash at all.
        {"/%22a%7C%2A%3A%5C.pdf", "_a____.pdf", "_a_____1.pdf", "_a_____2.pdf"},
        {"/a%00b.pdf", std::string("a\0b.pdf", 7), std::string("a\0b_1.pdf", 9), std::string("a\0b_2.pdf", 9)},
        {"/%C0%AF.pdf", "%C0%AF.pdf", "%C0%AF_1.pdf", "%C0%AF_2.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url_end);
        const std::string name = platform::pdf_file_name_from_url("https://files.example" + c.url_end);
        EXPECT_EQ(name, c.name);

        // Two refusals make the walk offer the plain name, then _1, then _2, and succeed on the
        // third.
        FakeFolder folder{.present = 2};
        const auto created = platform::unique_pdf_download_path("/home/u/Downloads", name, folder.creator());
        ASSERT_TRUE(created.has_value());
        const std::vector<std::string> expected = {"/home/u/Downloads/" + c.name, "/home/u/Downloads/" + c.next1,
                                                   "/home/u/Downloads/" + c.next2};
        EXPECT_EQ(folder.offered, expected);
        // The path returned is the one that was actually created: the last one offered.
        EXPECT_EQ(*created, expected.back());
    }
    // Text with no slash at all is used whole, with ".pdf" added.
    EXPECT_EQ(platform::pdf_file_name_from_url("plain"), "plain.pdf");
}

TEST(DownloadNaming, WalkTakesTheFirstFreeCandidateWithoutLimit)
{
    FakeFolder none{.present = 0};
    // A folder given with a trailing slash does not produce a doubled slash. With nothing present,
    // exactly one offer is made.
    EXPECT_EQ(platform::unique_pdf_download_path("/d/", "a.pdf", none.creator()).value(), "/d/a.pdf");
    EXPECT_EQ(none.offered.size(), 1u);

    FakeFolder crowded{.present = 1000};
    // A thousand refusals lead to 1001 offers, so the walk has no cap on attempts.
    EXPECT_EQ(platform::unique_pdf_download_path("/d", "a.pdf", crowded.creator()).value(), "/d/a_1000.pdf");
}

// A name of 255 bytes saves once and its copies too; a longer one is shortened before its
// ending. Every candidate fits NAME_MAX and is whole UTF-8.
TEST(DownloadNaming, CandidatesFitTheNameLimitKeepingEndingAndNumber)
{
    // 100 three-byte characters make 300 bytes, beyond the 255-byte limit.
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "中";
    const struct {
        std::string name;
        std::string first;
        std::string second;
    } cases[] = {
        {std::string(251, 'a') + ".pdf", std::string(251, 'a') + ".pdf", std::string(249, 'a') + "_1.pdf"},
        {std::string(10000, 'a') + ".pdf", std::string(251, 'a') + ".pdf", std::string(249, 'a') + "_1.pdf"},
        {wide + ".PDF", wide.substr(0, 83 * 3) + ".PDF", wide.substr(0, 83 * 3) + "_1.pdf"},
        {wide + ".pdf.pdf", wide.substr(0, 83 * 3) + ".pdf", wide.substr(0, 83 * 3) + "_1.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        FakeFolder folder{.present = 100};
        ASSERT_TRUE(platform::unique_pdf_download_path("/d", c.name, folder.creator()).has_value());
        EXPECT_EQ(folder.offered.at(0), "/d/" + c.first);
        EXPECT_EQ(folder.offered.at(1), "/d/" + c.second);
        for (const auto& path : folder.offered) {
            // substr(3) strips the "/d/" folder prefix before measuring the name.
            const std::string name = path.substr(3);
            EXPECT_LE(name.size(), 255u) << name;
            EXPECT_TRUE(util::is_valid_utf8(name)) << name;
        }
        EXPECT_TRUE(folder.offered.back().ends_with("_100.pdf"));
    }
}

TEST(DownloadNaming, FailureOtherThanPresentStopsTheWalk)
{
    std::vector<std::string> offered;
    // The first offer is refused as present and the second with a plain failure. The walk stops
    // there and returns that failure's text.
    const auto created = platform::unique_pdf_download_path("/d", "a.pdf", [&](const std::string& path) -> Claimed {
        offered.push_back(path);
        if (offered.size() == 1)
            return std::unexpected(CreateError::present());
        return std::unexpected(CreateError::failed("Permission denied (os error 13)"));
    });
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error(), "Permission denied (os error 13)");
    EXPECT_EQ(offered, (std::vector<std::string>{"/d/a.pdf", "/d/a_1.pdf"}));
}

}  // namespace
