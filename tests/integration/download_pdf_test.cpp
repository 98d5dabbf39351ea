// download_pdf against a real HTTP server on loopback, saving into a real Downloads folder.

#include <atomic>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/download_pdf.h"
#include "app/downloaded_files.h"
#include "platform/net/http_client.h"
#include "support/gate.h"
#include "support/folder_contents.h"
#include "support/body_server.h"
#include "support/http_fixture.h"
#include "support/process_status.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::Gate;
using test_support::HttpFixture;
using test_support::HttpRequest;
using test_support::HttpResponse;
using test_support::names_in;
using test_support::read_file;
using Outcome = std::expected<std::string, std::string>;

// One deadline serves every wait in these tests, both for answers here and for server handlers
// waiting on one another.
constexpr auto kDeadline = std::chrono::seconds(60);
// Every byte value, so that any decoding or text handling of the body shows.
std::string binary_body(std::size_t size, unsigned seed = 0)
{
    // After the 9-byte header, byte i is (i * 7 + seed) & 0xff. Since 7 is odd, every 256 bytes
    // cover all 256 values: seed 0 gives 0, 7, 14, ..., and seed 1 gives 1, 8, 15, .... A size
    // under 9 still returns the whole header.
    std::string body = "%PDF-1.7\n";
    for (std::size_t i = 0; body.size() < size; ++i)
        body += static_cast<char>((i * 7 + seed) & 0xff);
    return body;
}

// A small file system of its own on `where` for one test; needs the right to mount.
class TemporaryMount {
public:
    TemporaryMount(const fs::path& where, unsigned long flags, const char* options) : where_(where)
    {
        // A failed mount, such as one without the right to mount, is only recorded. Callers check
        // mounted() and skip.
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", flags, options) == 0;
    }
    ~TemporaryMount()
    {
        // MNT_DETACH unmounts even if something still holds files open in the mount.
        if (mounted_)
            ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path where_;
    bool mounted_ = false;
};

class DownloadPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The download folder has a non-ASCII name and is found only through the XDG setting
        // written below, not through a default name.
        downloads_ = root_.path() / "home" / "下载";
        fs::create_directories(downloads_);
        fs::create_directories(root_.path() / "config");
        std::ofstream(root_.path() / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
        env_.set("HOME", (root_.path() / "home").string());
        env_.set("XDG_CONFIG_HOME", (root_.path() / "config").string());
        // Proxies are cleared so proxy settings inherited from the environment do not reroute the
        // loopback requests. The proxy test sets its own.
        env_.unset_proxies();
    }

    Outcome download(const std::string& url)
    {
        // The promise is held by a shared_ptr because a promise cannot be copied and the callback
        // must be. It also keeps the promise alive if the callback runs after this function has
        // given up at the deadline.
        auto promise = std::make_shared<std::promise<Outcome>>();
        auto future = promise->get_future();
        app::download_pdf(url, [promise](Outcome outcome) { promise->set_value(std::move(outcome)); });
        if (future.wait_for(kDeadline) != std::future_status::ready)
            return std::unexpected(std::string("test: no answer in time"));
        return future.get();
    }

    std::string saved_path(const std::string& name) const { return (downloads_ / name).string(); }

    // In a process of its own: downloads a generated body of `body` bytes with only
    // `headroom` more address space than the process has now; 0 when every byte landed.
    int download_under_address_limit(std::uint64_t body, std::uint64_t headroom)
    {
        const int result = saved_under_address_limit(body, headroom);
        // The caller ends this process with std::exit, which skips the fixture's clean-up:
        // the folder goes here, or every run would leave the whole body behind.
        std::error_code ignored;
        fs::remove_all(root_.path(), ignored);
        return result;
    }

    int saved_under_address_limit(std::uint64_t body, std::uint64_t headroom)
    {
        test_support::BodyServer server(root_.path());
        rlimit limit{};
        // The limit is the current address space (VmSize in KiB, times 1024) plus headroom. The 3
        // GiB body therefore has to stream through a 768 MiB margin.
        limit.rlim_cur = static_cast<rlim_t>(test_support::status_kib("VmSize")) * 1024 + headroom;
        limit.rlim_max = RLIM_INFINITY;
        // The return codes are 2 when the limit cannot be set, 3 when the download fails (its
        // error goes to stderr), 4 when the path or content is wrong, and 0 on success.
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return 2;
        const Outcome outcome = download(server.url("/bytes/" + std::to_string(body) + "/huge.pdf"));
        if (!outcome) {
            std::fprintf(stderr, "%s\n", outcome.error().c_str());
            return 3;
        }
        return *outcome == saved_path("huge.pdf") && test_support::file_is_generated(*outcome, body) ? 0 : 4;
    }

    test_support::TemporaryFolder root_;
    test_support::ScopedEnvironment env_;
    fs::path downloads_;
    HttpFixture site_;
};

TEST_F(DownloadPdf, SavesTheBodyByteForByteAndAnswersItsPath)
{
    const std::string body = binary_body(300 * 1024);
    site_.serve("/docs/a.pdf", HttpResponse::pdf(body));

    const Outcome outcome = download(site_.url("/docs/a.pdf"));

    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(*outcome, saved_path("a.pdf"));
    EXPECT_EQ(read_file(*outcome), body);
    EXPECT_TRUE(app::downloaded_files().contains(*outcome));

    const auto requests = site_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const HttpRequest& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/docs/a.pdf");
    EXPECT_EQ(request.header("Accept"), "*/*");
    EXPECT_EQ(request.header("User-Agent"), std::nullopt);
    EXPECT_EQ(request.header("Accept-Encoding"), std::nullopt);
    EXPECT_EQ(request.header("Cookie"), std::nullopt);
}

TEST_F(DownloadPdf, BodyOfUnknownLengthIsReadToTheEnd)
{
    // No Content-Length: the buffer has to grow many times on the way.
    HttpResponse unknown = HttpResponse::pdf(binary_body(3 * 1024 * 1024 + 17));
    unknown.send_content_length = false;
    site_.serve("/stream.pdf", unknown);
    const Outcome outcome = download(site_.url("/stream.pdf"));
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(read_file(*outcome), unknown.body);
}

TEST_F(DownloadPdf, EmptyBodyMakesAnEmptyFile)
{
    site_.serve("/empty.pdf", HttpResponse::pdf(""));
    const Outcome outcome = download(site_.url("/empty.pdf"));
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_TRUE(fs::is_regular_file(*outcome));
    EXPECT_EQ(fs::file_size(*outcome), 0u);
}

TEST_F(DownloadPdf, ErrorStatusIsAFailureAndSavesNothing)
{
    // Only /server.pdf is served. /missing.pdf gets the fixture's 404, as the expected text shows.
    site_.serve("/server.pdf", HttpResponse::html("<h1>oops</h1>", 500));
    const struct {
        std::string path;
        std::string text;
    } cases[] = {
        {"/missing.pdf", "HTTP status client error (404 Not Found) for url (" + site_.url("/missing.pdf") + ")"},
        {"/server.pdf",
         "HTTP status server error (500 Internal Server Error) for url (" + site_.url("/server.pdf") + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome outcome = download(site_.url(c.path));
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), c.text);
        // A failed download must not be recorded among the downloaded files either.
        EXPECT_FALSE(app::downloaded_files().contains(saved_path(c.path.substr(1))));
    }
    EXPECT_TRUE(names_in(downloads_).empty());
}

TEST_F(DownloadPdf, NineRedirectsAreFollowedAndTheTenthFails)
{
    site_.serve("/doc.pdf", HttpResponse::pdf("%PDF-redirected"));
    // The expected name "0.pdf" and the last request "/ten/9" show the hops are numbered from 0
    // under each prefix.
    const std::string nine = site_.redirect_chain("/nine", 9, "/doc.pdf");
    const std::string ten = site_.redirect_chain("/ten", 10, "/doc.pdf");

    const Outcome followed = download(site_.url(nine));
    ASSERT_TRUE(followed.has_value()) << followed.error();
    // Named from the link, not from where it led.
    EXPECT_EQ(*followed, saved_path("0.pdf"));
    EXPECT_EQ(read_file(*followed), "%PDF-redirected");

    const Outcome refused = download(site_.url(ten));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "error following redirect for url (" + site_.url("/ten/9") + "): too many redirects");
    // The nine-hop chain makes 9 redirects and 1 final fetch, 10 requests. The ten-hop chain makes
    // 10 redirects and is refused before fetching its target, another 10.
    EXPECT_EQ(site_.requests().size(), 10u + 10u);
    EXPECT_EQ(site_.requests().back().target, "/ten/9");
}

TEST_F(DownloadPdf, FailuresAfterARedirectNameTheAddressConcerned)
{
    // closed_port gives a port nothing listens on, so the connection to it is refused.
    const std::string refusing = "http://127.0.0.1:" + std::to_string(test_support::closed_port()) + "/gone.pdf";
    site_.serve("/to-ftp", HttpResponse::redirect("ftp://127.0.0.1/a.pdf"));
    site_.serve("/to-closed", HttpResponse::redirect(refusing));
    const struct {
        std::string path;
        std::string text_start;
    } cases[] = {
        {"/to-ftp", "error following redirect for url (" + site_.url("/to-ftp") + "): URL scheme is not allowed"},
        {"/to-closed", "error sending request for url (" + refusing + "): "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome outcome = download(site_.url(c.path));
        ASSERT_FALSE(outcome.has_value());
        // Only the start of the text is compared, because the system's wording of the refusal
        // follows it.
        EXPECT_TRUE(outcome.error().starts_with(c.text_start)) << outcome.error();
    }
    EXPECT_TRUE(names_in(downloads_).empty());
}

TEST_F(DownloadPdf, RedirectLeadsWhereItsHeadSaysWhateverItsTrailersSay)
{
    // Trailers come after the body, long after the head has said where the redirect leads.
    site_.serve("/doc.pdf", HttpResponse::pdf("%PDF-from-the-head"));
    site_.serve("/elsewhere.pdf", HttpResponse::pdf("%PDF-from-a-trailer"));
    HttpResponse moved = HttpResponse::redirect(site_.url("/doc.pdf"));
    moved.headers.emplace_back("Transfer-Encoding", "chunked");
    moved.send_content_length = false;
    // The body is one chunk "moved", then the zero-size last chunk, then a trailer field giving a
    // different Location and the closing blank line.
    moved.body = "5\r\nmoved\r\n0\r\nLocation: " + site_.url("/elsewhere.pdf") + "\r\n\r\n";
    site_.serve("/moved", moved);

    const Outcome outcome = download(site_.url("/moved"));
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(read_file(*outcome), "%PDF-from-the-head");
}

TEST_F(DownloadPdf, UrlsThatAreNotAbsoluteHttpAreRefusedBeforeAnyRequest)
{
    // The ftp URL points at the fixture's own port, so any connection attempt would show in
    // connection_count, which must stay 0.
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(site_.port()) + "/a.pdf";
    const struct {
        std::string url;
        std::string text;
    } cases[] = {
        {"files/a.pdf", "builder error: relative URL without a base"},
        {"", "builder error: relative URL without a base"},
        {ftp, "builder error for url (" + ftp + "): URL scheme is not allowed"},
        {"file:///etc/passwd", "builder error for url (file:///etc/passwd): URL scheme is not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const Outcome outcome = download(c.url);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), c.text);
    }
    EXPECT_EQ(site_.connection_count(), 0u);
    EXPECT_TRUE(names_in(downloads_).empty());
}

TEST_F(DownloadPdf, RefusedConnectionIsASendingError)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(test_support::closed_port()) + "/a.pdf";
    const Outcome outcome = download(url);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().starts_with("error sending request for url (" + url + "): ")) << outcome.error();
    EXPECT_TRUE(names_in(downloads_).empty());
}

TEST_F(DownloadPdf, BodyCutOffHalfWayLeavesNoFile)
{
    HttpResponse cut = HttpResponse::pdf(binary_body(64 * 1024));
    // The server stops after 32 KiB of the 64 KiB body.
    cut.cut_after = 32 * 1024;
    site_.serve("/cut.pdf", cut);

    const Outcome outcome = download(site_.url("/cut.pdf"));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().starts_with("request or response body error: ")) << outcome.error();
    EXPECT_TRUE(names_in(downloads_).empty());
}

TEST_F(DownloadPdf, SameLinkTwiceMakesTwoFiles)
{
    site_.serve("/a.pdf", HttpResponse::pdf("%PDF-twice"));
    const Outcome first = download(site_.url("/a.pdf"));
    const Outcome second = download(site_.url("/a.pdf"));
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_EQ(*first, saved_path("a.pdf"));
    // The second copy of one link gets "_1" before its extension, and both are recorded.
    EXPECT_EQ(*second, saved_path("a_1.pdf"));
    EXPECT_TRUE(app::downloaded_files().contains(*first));
    EXPECT_TRUE(app::downloaded_files().contains(*second));
    EXPECT_EQ(read_file(*second), "%PDF-twice");
}

// 64 downloads of one link from a server that will not answer any of them until all 64
// requests are in, then trickles each body: they can only finish if they all run at once.
TEST_F(DownloadPdf, SixtyFourSlowDownloadsOfOneLinkProgressTogether)
{
    constexpr int kCount = 64;
    std::mutex sent_mutex;
    std::multiset<std::string> sent;
    std::atomic<unsigned> serial{0};
    // Each request is held until all 64 have arrived. If the downloads ran one after another, the
    // first would wait out kDeadline and get a 503.
    site_.route("/same.pdf", [&](const HttpRequest&) {
        if (!site_.wait_for_requests(kCount, kDeadline))
            return HttpResponse::text(503, "not all downloads arrived together\n");
        // serial gives each response a different seed, so each body is distinct and a file holding
        // another download's bytes would show.
        HttpResponse slow = HttpResponse::pdf(binary_body(8 * 1024, serial++));
        // 8 KiB in 2 KiB chunks 20 ms apart is four chunks for each download.
        slow.chunk_bytes = 2 * 1024;
        slow.chunk_delay = std::chrono::milliseconds(20);
        std::lock_guard lock(sent_mutex);
        sent.insert(slow.body);
        return slow;
    });

    std::vector<std::future<Outcome>> answers;
    for (int i = 0; i < kCount; ++i) {
        auto promise = std::make_shared<std::promise<Outcome>>();
        answers.push_back(promise->get_future());
        app::download_pdf(site_.url("/same.pdf"),
                          [promise](Outcome outcome) { promise->set_value(std::move(outcome)); });
    }

    std::set<std::string> paths;
    std::multiset<std::string> saved;
    for (auto& answer : answers) {
        ASSERT_EQ(answer.wait_for(kDeadline), std::future_status::ready);
        const Outcome outcome = answer.get();
        ASSERT_TRUE(outcome.has_value()) << outcome.error();
        paths.insert(*outcome);
        saved.insert(read_file(*outcome));
    }
    // The expected names are same.pdf and same_1.pdf through same_63.pdf.
    std::set<std::string> expected_names = {"same.pdf"};
    for (int i = 1; i < kCount; ++i)
        expected_names.insert("same_" + std::to_string(i) + ".pdf");
    EXPECT_EQ(paths.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(names_in(downloads_), expected_names);
    // Equal multisets mean each body sent was saved whole in exactly one file.
    EXPECT_EQ(saved, sent);
}

// Servers that trickle a byte now and then, or never answer at all, more of them than any
// fixed set of slots held: a normal download beside them is answered while every one of
// them is still waiting.
TEST_F(DownloadPdf, SlowAndSilentServersHoldNoOtherDownloadBack)
{
    constexpr int kEach = 100;
    Gate gate;
    HttpResponse trickle = HttpResponse::pdf(binary_body(100 * 1024));
    trickle.chunk_bytes = 1;
    trickle.chunk_delay = std::chrono::milliseconds(500);  // just over a byte a second
    site_.serve("/trickle.pdf", trickle);
    site_.route("/silent.pdf", [gate](const HttpRequest&) {
        gate.wait();
        return HttpResponse::pdf("%PDF-late");
    });
    site_.serve("/normal.pdf", HttpResponse::pdf(binary_body(1000)));

    std::vector<std::future<Outcome>> held;
    for (int i = 0; i < 2 * kEach; ++i) {
        auto promise = std::make_shared<std::promise<Outcome>>();
        held.push_back(promise->get_future());
        app::download_pdf(site_.url(i % 2 ? "/silent.pdf" : "/trickle.pdf"),
                          [promise](Outcome outcome) { promise->set_value(std::move(outcome)); });
    }
    // All 200 held requests are in at the server before the normal download starts, so they are
    // all occupying transfers while it runs.
    ASSERT_TRUE(site_.wait_for_requests(2 * kEach, kDeadline));

    const Outcome normal = download(site_.url("/normal.pdf"));
    ASSERT_TRUE(normal.has_value()) << normal.error();
    EXPECT_EQ(read_file(*normal), binary_body(1000));
    // A zero-length wait on each held answer counts those already done. None may be, so the normal
    // download was not queued behind them.
    const auto answered = std::ranges::count_if(
        held, [](auto& answer) { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(answered, 0);
}

// A transfer below the floor is given up with libcurl's words for it, whether the server
// trickles its body or never answers; one that comes in bursts above it is not. The
// floor here is the program's own measure on a shorter clock.
TEST_F(DownloadPdf, TransfersBelowTheLowSpeedFloorAreGivenUp)
{
    // The floor is 256 bytes a second over 2 seconds. A byte per 500 ms is 2 bytes a second, so
    // the trickle falls below it. The silent server sends nothing. Bursts of 1024 bytes a second
    // stay above it.
    constexpr platform::LowSpeedFloor kFloor{256, 2};
    constexpr const char* kTooSlow = "Operation too slow. Less than 256 bytes/sec transferred the last 2 seconds";
    Gate gate;
    HttpResponse trickle = HttpResponse::pdf(binary_body(1000));
    trickle.chunk_bytes = 1;
    trickle.chunk_delay = std::chrono::milliseconds(500);
    site_.serve("/trickle.pdf", trickle);
    site_.route("/silent.pdf", [gate](const HttpRequest&) {
        gate.wait();
        return HttpResponse::pdf("%PDF-late");
    });
    HttpResponse bursts = HttpResponse::pdf(binary_body(5 * 1024));
    bursts.chunk_bytes = 1024;
    bursts.chunk_delay = std::chrono::milliseconds(1000);
    site_.serve("/bursts.pdf", bursts);

    const struct {
        const char* path;
        std::string answer;
    } cases[] = {
        {"/trickle.pdf", std::string("request or response body error: ") + kTooSlow},
        {"/silent.pdf", "error sending request for url (" + site_.url("/silent.pdf") + "): " + kTooSlow},
        {"/bursts.pdf", "saved"},
    };
    std::vector<std::future<platform::HttpFileOutcome>> answers;
    for (const auto& c : cases) {
        auto promise = std::make_shared<std::promise<platform::HttpFileOutcome>>();
        answers.push_back(promise->get_future());
        // http_download is called directly, not through download_pdf, so the short test floor can
        // be passed.
        platform::http_download(
            site_.url(c.path), downloads_.string(),
            [promise](platform::HttpFileOutcome outcome) { promise->set_value(std::move(outcome)); }, {}, kFloor);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        ASSERT_EQ(answers[i].wait_for(kDeadline), std::future_status::ready);
        const auto outcome = answers[i].get();
        EXPECT_EQ(outcome ? std::string("saved") : outcome.error(), cases[i].answer);
    }
    // Nothing under any name: a file that is given up never had one.
    EXPECT_TRUE(names_in(downloads_).empty());
}

// Names as long as the folder takes, and longer: every copy is saved, shortened before its
// ending, within the limit and in whole characters.
TEST_F(DownloadPdf, LongNamesAreShortenedAndEveryCopySaves)
{
    // Each percent-encoded character is 3 bytes of UTF-8, so the decoded name holds 300 bytes
    // before its extension.
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "%E4%B8%AD";  // 中
    const struct {
        std::string path;
        std::string first;
        std::string hundredth;
    } cases[] = {
        {"/" + std::string(251, 'a') + ".pdf", std::string(251, 'a') + ".pdf", std::string(247, 'a') + "_100.pdf"},
        {"/" + std::string(10000, 'b'), std::string(251, 'b') + ".pdf", std::string(247, 'b') + "_100.pdf"},
        {"/" + wide + ".PDF",
         [] {
             std::string s;
             for (int i = 0; i < 83; ++i)
                 s += "中";
             return s + ".PDF";
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 82; ++i)
                 s += "中";
             return s + "_100.pdf";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        site_.serve(c.path, HttpResponse::pdf("%PDF-long"));
        std::vector<std::string> saved;
        // Copies 0 to 100 make 101 downloads, so the last one carries "_100".
        for (int copy = 0; copy <= 100; ++copy) {
            const Outcome outcome = download(site_.url(c.path));
            ASSERT_TRUE(outcome.has_value()) << "copy " << copy << ": " << outcome.error();
            saved.push_back(fs::path(*outcome).filename().string());
            EXPECT_EQ(read_file(*outcome), "%PDF-long");
        }
        EXPECT_EQ(saved.front(), c.first);
        EXPECT_EQ(saved.back(), c.hundredth);
        EXPECT_EQ(std::set<std::string>(saved.begin(), saved.end()).size(), saved.size());
        for (const auto& name : saved)
            EXPECT_LE(name.size(), 255u) << name;
        // The folder is emptied between cases so numbering starts again at the bare name.
        fs::remove_all(downloads_);
        fs::create_directories(downloads_);
    }
}

TEST_F(DownloadPdf, DecodedNulInTheNameFailsAtCreation)
{
    // "%00" decodes to a NUL byte. The request is still made, once, but the file cannot be created
    // under that name.
    site_.serve("/a%00b.pdf", HttpResponse::pdf("%PDF"));
    const Outcome outcome = download(site_.url("/a%00b.pdf"));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "file name contains a NUL byte");
    EXPECT_EQ(site_.requests().size(), 1u);
    EXPECT_TRUE(names_in(downloads_).empty());
}

TEST_F(DownloadPdf, DownloadsFolderComesFromTheSettingOrHome)
{
    site_.serve("/a.pdf", HttpResponse::pdf("%PDF"));

    // No download entry in user-dirs.dirs: the usual folder in the home.
    fs::remove(root_.path() / "config" / "user-dirs.dirs");
    fs::create_directories(root_.path() / "home" / "Downloads");
    const Outcome in_home = download(site_.url("/a.pdf"));
    ASSERT_TRUE(in_home.has_value()) << in_home.error();
    EXPECT_EQ(*in_home, (root_.path() / "home" / "Downloads" / "a.pdf").string());

    // Neither a setting nor a home: the call fails before any request is made.
    env_.unset("HOME");
    env_.unset("XDG_CONFIG_HOME");
    const Outcome nowhere = download(site_.url("/a.pdf"));
    ASSERT_FALSE(nowhere.has_value());
    EXPECT_EQ(nowhere.error(), "无法找到下载目录");
    // The failing call sends no request, so the count stays at the 1 from the earlier download.
    EXPECT_EQ(site_.requests().size(), 1u);
}

TEST_F(DownloadPdf, FolderSettingWithEscapedQuotesNamesThatFolder)
{
    // The folder name holds quotes and a backslash, which the setting file escapes as \" and \\.
    const fs::path folder = root_.path() / "home" / "My \"DL\" \\ 2";
    fs::create_directories(folder);
    std::ofstream(root_.path() / "config" / "user-dirs.dirs") << R"(XDG_DOWNLOAD_DIR="$HOME/My \"DL\" \\ 2")"
                                                              << "\n";
    site_.serve("/a.pdf", HttpResponse::pdf("%PDF"));
    const Outcome saved = download(site_.url("/a.pdf"));
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(*saved, (folder / "a.pdf").string());
    EXPECT_TRUE(fs::exists(folder / "a.pdf"));
}

TEST_F(DownloadPdf, FolderThatDoesNotExistGivesTheSystemText)
{
    // The download folder is empty when removed, so the failure comes from its absence, reported
    // as ENOENT's text.
    fs::remove(downloads_);
    site_.serve("/a.pdf", HttpResponse::pdf("%PDF"));
    const Outcome outcome = download(site_.url("/a.pdf"));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "No such file or directory (os error 2)");
}

// A write that fails half-way must not leave the partial file behind.
TEST_F(DownloadPdf, FailedWriteRemovesThePartialFile)
{
    site_.serve("/big.pdf", HttpResponse::pdf(binary_body(256 * 1024)));

    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the test process. Ignoring it
    // makes the write fail with EFBIG (27) instead. Both the limit and the handler are restored
    // after the call.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // The 64 KiB limit is a quarter of the 256 KiB body, so the write fails part-way through.
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const Outcome outcome = download(site_.url("/big.pdf"));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "File too large (os error 27)");
    EXPECT_TRUE(names_in(downloads_).empty());
    EXPECT_FALSE(app::downloaded_files().contains(saved_path("big.pdf")));
}

// The disk is the only limit: a folder that cannot take the body gives the file system's
// text, and neither a partial file nor a hidden one stays.
TEST_F(DownloadPdf, FolderThatCannotTakeTheBodyLeavesNothing)
{
    site_.serve("/big.pdf", HttpResponse::pdf(binary_body(4 * 1024 * 1024)));
    const struct {
        const char* what;
        unsigned long flags;
        std::string text;
    } cases[] = {
        {"a full disk", 0, "No space left on device (os error 28)"},
        {"a read-only folder", MS_RDONLY, "Read-only file system (os error 30)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A 1 MiB tmpfs over the download folder cannot take the 4 MiB body. Mounted read-only, it
        // refuses the file at creation. Without the right to mount, the whole test is skipped.
        TemporaryMount small(downloads_, c.flags, "size=1m,mode=0755");
        if (!small.mounted())
            GTEST_SKIP() << "needs the right to mount a file system";
        const Outcome outcome = download(site_.url("/big.pdf"));
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), c.text);
        EXPECT_TRUE(names_in(downloads_).empty());
    }
}

// Nothing of the body is held in memory: a process allowed far less address space than
// the body still saves every byte of it.
TEST_F(DownloadPdf, BodyFarLargerThanTheAddressSpaceLandsByteForByte)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
    // The threadsafe style re-runs the test binary for the child, which then starts this test
    // alone, without the parent's threads and state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body is 3 GiB against 768 MiB of headroom.
    EXPECT_EXIT(std::exit(download_under_address_limit(std::uint64_t{3} << 30, std::uint64_t{768} << 20)),
                ::testing::ExitedWithCode(0), "");
#endif
}

// Proxies come from the environment in either letter case; the proxy here records what
// it is asked to forward and answers in the origin's place.
TEST_F(DownloadPdf, ProxiesFromTheEnvironmentInEitherCase)
{
    HttpFixture proxy;
    // A request through a proxy carries the full URL as its target, so the proxy is set up to
    // serve that URL.
    proxy.serve("http://files.example/docs/a.pdf", HttpResponse::pdf("%PDF-by-proxy"));
    site_.serve("/direct.pdf", HttpResponse::pdf("%PDF-direct"));
    const std::string plain = "http://files.example/docs/a.pdf";
    const std::string secure = "https://files.example/docs/a.pdf";
    const struct {
        std::vector<std::pair<const char*, std::string>> settings;
        std::string url;
        std::string forwarded;  // the request the proxy is asked for; empty: none
    } cases[] = {
        {{{"HTTP_PROXY", proxy.url("")}}, plain, "GET " + plain},
        {{{"http_proxy", proxy.url("")}}, plain, "GET " + plain},
        {{{"ALL_PROXY", proxy.url("")}}, plain, "GET " + plain},
        {{{"all_proxy", proxy.url("")}}, plain, "GET " + plain},
        {{{"HTTPS_PROXY", proxy.url("")}}, secure, "CONNECT files.example:443"},
        {{{"https_proxy", proxy.url("")}}, secure, "CONNECT files.example:443"},
        // The lower-case name wins where both are set.
        {{{"http_proxy", proxy.url("")}, {"HTTP_PROXY", "http://127.0.0.1:1"}}, plain, "GET " + plain},
        {{{"HTTP_PROXY", proxy.url("")}, {"NO_PROXY", "127.0.0.1"}}, site_.url("/direct.pdf"), ""},
        {{{"HTTP_PROXY", proxy.url("")}, {"no_proxy", "localhost,127.0.0.1"}}, site_.url("/direct.pdf"), ""},
        // A proxy for http is not one for https.
        {{{"HTTP_PROXY", proxy.url("")}},
         "https://127.0.0.1:" + std::to_string(test_support::closed_port()) + "/a.pdf",
         ""},
    };
    for (const auto& c : cases) {
        // Each case sets its variables in its own scope, so they are undone before the next case.
        test_support::ScopedEnvironment settings;
        std::string described;
        for (const auto& [name, value] : c.settings) {
            settings.set(name, value);
            described += std::string(name) + " ";
        }
        SCOPED_TRACE(described + c.url);
        // The proxy's count before the download isolates this case's request from earlier ones.
        const std::size_t before = proxy.requests().size();
        const Outcome outcome = download(c.url);
        const auto requests = proxy.requests();
        if (c.forwarded.empty()) {
            EXPECT_EQ(requests.size(), before);
            continue;
        }
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().method + " " + requests.back().target, c.forwarded);
        // Only the plain-http cases are answered. For https, only the CONNECT request is checked.
        if (c.forwarded.starts_with("GET")) {
            ASSERT_TRUE(outcome.has_value()) << outcome.error();
            EXPECT_EQ(read_file(*outcome), "%PDF-by-proxy");
            // The saved file is removed so the next proxied case saves under the same name again.
            fs::remove(*outcome);
        }
    }
}

// Threads are named for what they do; none takes the name of the thread that made it.
TEST_F(DownloadPdf, TransferThreadsAreAFewNamedEngines)
{
    site_.serve("/a.pdf", HttpResponse::pdf("%PDF"));
    ASSERT_TRUE(download(site_.url("/a.pdf")).has_value());
    std::multiset<std::string> engines;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.starts_with("http"))
            engines.insert(name);
    }
    EXPECT_EQ(engines,
              (std::multiset<std::string>{"http-engine-0", "http-engine-1", "http-engine-2", "http-engine-3"}));
}

}  // namespace
