// Downloads the web view starts itself: attachments, `download` links and types it cannot
// show land in Downloads under a free name, never at the cost of a file already there, with
// a native notice in the window under the page.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <cstdio>
#include <string_view>

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/folder_contents.h"
#include "support/notice_lines.h"
#include "support/process_tree.h"
#include "support/page_site.h"

namespace {

using namespace test_support;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<meta charset="utf-8"><title>materials</title>
<body>
<p>exam materials</p>
<a id="notes" href="/files/notes">notes</a>
<a id="summary" href="/files/plain" download="summary.txt">summary</a>
<a id="data" href="/files/data">data</a>
<a id="escape" href="/files/escape">escape</a>
<a id="slash" href="/files/slash">slash</a>
<a id="upward" href="/files/..%2Fup">upward</a>
<a id="cut" href="/files/cut">cut off</a>
<a id="slow" href="/files/slow">slow</a>
</body>
)HTML";

// Bytes that are not text, so a changed or re-encoded file shows.
const std::string kNotes = std::string("PK\x03\x04notes\x00\xff\xfe", 13) + std::string(3000, 'n');

// `body` in the chunked framing, in pieces of `piece` bytes; `last_chunk` ends it properly.
std::string chunked(std::string_view body, std::size_t piece, bool last_chunk)
{
    std::string framed;
    for (std::size_t offset = 0; offset < body.size(); offset += piece) {
        const auto part = body.substr(offset, piece);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        framed += size;
        framed += part;
        framed += "\r\n";
    }
    return last_chunk ? framed + "0\r\n\r\n" : framed;
}

std::string gzipped(std::string_view body)
{
    auto* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1);
    std::string out(body.size() + 4096, '\0');
    gsize read = 0, written = 0;
    g_converter_convert(G_CONVERTER(compressor), body.data(), body.size(), out.data(), out.size(),
                        G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
    g_object_unref(compressor);
    out.resize(written);
    return out;
}

// A body of bytes that are not text and do not repeat soon.
std::string exam_bytes(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& byte : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        byte = static_cast<char>(x % 7 == 0 ? x >> 24 : 'a' + x % 26);
    }
    return bytes;
}

// How a server sends a body: framed in chunks, coded with gzip, or both; whole or cut.
struct Sending {
    bool chunks = false;
    bool gzip = false;
    enum Cut { Whole, BetweenChunks, InsideAChunk, ShortOfLength } cut = Whole;
};

// The body as `sending` says, gzip only for a client that asks for it, as servers do.
HttpResponse sent(const std::string& body, const Sending& sending, const HttpRequest& request)
{
    const bool coded = sending.gzip && request.header("Accept-Encoding").value_or("").find("gzip") != std::string::npos;
    const std::string content = coded ? gzipped(body) : body;
    HttpResponse response = HttpResponse::download("application/octet-stream", "attachment; filename=\"paper.bin\"",
                                                   content);
    if (coded)
        response.headers.emplace_back("Content-Encoding", "gzip");
    if (sending.chunks) {
        constexpr std::size_t kPiece = 1000;
        response.headers.emplace_back("Transfer-Encoding", "chunked");
        response.send_content_length = false;
        const std::size_t whole_chunks = content.size() / kPiece / 3;
        switch (sending.cut) {
        case Sending::Whole: response.body = chunked(content, kPiece, true); break;
        case Sending::BetweenChunks:
            response.body = chunked(std::string_view(content).substr(0, whole_chunks * kPiece), kPiece, false);
            break;
        default: response.body = chunked(content, kPiece, true); response.cut_after = response.body.size() / 3 + 7;
        }
    } else if (sending.cut != Sending::Whole) {
        response.cut_after = content.size() / 3;
    }
    return response;
}

class EngineDownloads : public PageSite {
protected:
    EngineDownloads()
    {
        site.serve("/files/notes",
                   HttpResponse::download("application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                                          "attachment; filename=\"notes.docx\"", kNotes));
    }

    void click(const std::string& id) { run("document.getElementById('" + id + "').click(); return null;"); }

    std::vector<NoticeLine> notices() { return notice_lines(window().gtk_window()); }

    bool wait_for_notices(std::size_t count, const std::string& state)
    {
        return harness->wait_until([&] {
            const auto lines = notices();
            return lines.size() == count && std::ranges::all_of(lines, [&](const auto& l) { return l.state == state; });
        });
    }

    std::set<std::string> downloads_listing() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folders.downloads()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The window as a user sees it, drawn by GTK, saved under the build folder for a reviewer.
    void window_snapshot(const std::string& name)
    {
        GtkWidget* widget = GTK_WIDGET(window().gtk_window());
        harness->pump(std::chrono::milliseconds(300));
        const int width = gtk_widget_get_allocated_width(widget);
        const int height = gtk_widget_get_allocated_height(widget);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cairo = cairo_create(surface);
        gtk_widget_draw(widget, cairo);
        cairo_destroy(cairo);
        const fs::path folder = fs::path(QUORLINTH_BINARY_DIR) / "snapshots";
        fs::create_directories(folder);
        cairo_surface_write_to_png(surface, (folder / (name + ".png")).c_str());
        cairo_surface_destroy(surface);
    }
};

TEST_F(EngineDownloads, SavesAnAttachmentUnderAFreeNameAndNeverTouchesAFileThatIsThere)
{
    ASSERT_TRUE(open("/materials.html", kPage));

    click("notes");
    ASSERT_TRUE(wait_for_notices(1, "succeeded"));
    const fs::path first = folders.downloads() / "notes.docx";
    EXPECT_EQ(read_file(first), kNotes);
    EXPECT_EQ(notices()[0].texts, (std::vector<std::string>{"下载成功！", "保存至: " + first.string()}));
    // The page stays where it was: a download is no navigation.
    EXPECT_EQ(harness->current_url(window()), site.url("/materials.html"));

    // The second click gets the next free name; both files stay whole.
    click("notes");
    ASSERT_TRUE(wait_for_notices(2, "succeeded"));
    EXPECT_EQ(read_file(first), kNotes);
    EXPECT_EQ(read_file(folders.downloads() / "notes_1.docx"), kNotes);

    // The user's own file under the next name is kept byte for byte, and a folder counts as taken too.
    std::ofstream(folders.downloads() / "notes_2.docx", std::ios::binary) << "my own notes\n";
    fs::create_directory(folders.downloads() / "notes_3.docx");
    click("notes");
    ASSERT_TRUE(wait_for_notices(3, "succeeded"));
    EXPECT_EQ(read_file(folders.downloads() / "notes_2.docx"), "my own notes\n");
    EXPECT_EQ(read_file(folders.downloads() / "notes_4.docx"), kNotes);
    // Nothing else is left behind: no file under a private name.
    EXPECT_EQ(downloads_listing(),
              (std::set<std::string>{"notes.docx", "notes_1.docx", "notes_2.docx", "notes_3.docx", "notes_4.docx"}));

    // A page may open what was saved this way; the path is the one the notice shows.
    EXPECT_NE(run(settle("__HOST__.core.invoke('open_file', {path: " + json(first.string()).dump() + "})")),
              json({{"err", "只能打开本次运行中下载的文件"}}));
}

TEST_F(EngineDownloads, NamesEachKindOfDownloadAndKeepsItInsideDownloads)
{
    site.serve("/files/plain", HttpResponse::download("text/plain; charset=utf-8", "", "summary text\n"));
    site.serve("/files/data", HttpResponse::download("application/x-quorlinth-data", "", "data bytes"));
    site.serve("/files/escape", HttpResponse::download("application/octet-stream",
                                                       "attachment; filename*=UTF-8''..%2F..%2Fx", "escape"));
    site.serve("/files/..%2Fup", HttpResponse::download("application/x-quorlinth-data", "", "upward"));
    site.serve("/files/slash",
               HttpResponse::download("application/octet-stream", "attachment; filename=\"a/b\\\\c.txt\"", "slash"));
    ASSERT_TRUE(open("/materials.html", kPage));

    const struct {
        const char* link;
        const char* body;
    } cases[] = {
        {"summary", "summary text\n"},  // a `download` attribute names it
        {"data", "data bytes"},         // a type the view cannot show: the address names it
        {"escape", "escape"},           // a name that decodes to a path upwards
        {"slash", "slash"},             // a name with separators in it
        {"upward", "upward"},           // an address whose last segment decodes to a path upwards
    };
    std::size_t done = 0;
    for (const auto& c : cases) {
        click(c.link);
        ASSERT_TRUE(wait_for_notices(++done, "succeeded")) << c.link;
    }
    std::map<std::string, std::string> saved;
    for (const auto& entry : fs::directory_iterator(folders.downloads()))
        saved[entry.path().filename().string()] = read_file(entry.path());
    EXPECT_EQ(saved, (std::map<std::string, std::string>{{"summary.txt", "summary text\n"},
                                                         {"data", "data bytes"},
                                                         {"x", "escape"},
                                                         {"b_c.txt", "slash"},
                                                         {"up", "upward"}}));
    // Nothing reached the folders above Downloads.
    EXPECT_FALSE(fs::exists(folders.home() / "x"));
    EXPECT_FALSE(fs::exists(folders.root() / "x"));
}

TEST_F(EngineDownloads, ACutOffBodyLeavesNoFileAndSaysItFailed)
{
    auto cut = HttpResponse::download("application/octet-stream", "attachment; filename=\"notes.docx\"", kNotes);
    cut.cut_after = 1000;
    site.serve("/files/cut", cut);
    std::ofstream(folders.downloads() / "notes.docx", std::ios::binary) << "my own notes\n";
    ASSERT_TRUE(open("/materials.html", kPage));

    click("cut");
    ASSERT_TRUE(wait_for_notices(1, "failed"));
    const NoticeLine line = notices()[0];
    ASSERT_GE(line.texts.size(), 2u) << line.text();
    EXPECT_EQ(line.texts[0], "下载失败");
    EXPECT_EQ(line.texts[1], "notes.docx: 连接中断：只收到 1000 字节，应有 3013 字节");
    EXPECT_EQ(downloads_listing(), std::set<std::string>{"notes.docx"});
    EXPECT_EQ(read_file(folders.downloads() / "notes.docx"), "my own notes\n");
    window_snapshot("engine-download-failed");

    // A failure stays until it is closed.
    harness->pump(std::chrono::milliseconds(1000));
    ASSERT_EQ(notices().size(), 1u);
    ASSERT_NE(line.button("关闭"), nullptr);
    EXPECT_EQ(line.button("打开文件"), nullptr);
    gtk_button_clicked(GTK_BUTTON(line.button("关闭")));
    EXPECT_TRUE(notices().empty());
}

// The engine calls a chunked body whole when the connection closes between two chunks, and a
// gzip body whole wherever it was cut. Each such body is a failure: no file, and a reason.
TEST_F(EngineDownloads, ABodyCutShortOfItsProperEndIsAFailureInEveryFraming)
{
    const std::string body = exam_bytes(60000);
    const struct {
        const char* what;
        Sending sending;
    } cases[] = {
        {"chunks, cut between two chunks", {true, false, Sending::BetweenChunks}},
        {"chunks, cut inside a chunk", {true, false, Sending::InsideAChunk}},
        {"gzip, cut short of its length", {false, true, Sending::ShortOfLength}},
        {"gzip in chunks, cut between two chunks", {true, true, Sending::BetweenChunks}},
        {"plain, cut short of its length", {false, false, Sending::ShortOfLength}},
    };
    ASSERT_TRUE(open("/materials.html", kPage));
    std::size_t done = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        site.route("/files/cut", [&](const HttpRequest& request) { return sent(body, c.sending, request); });
        click("cut");
        ASSERT_TRUE(wait_for_notices(++done, "failed"));
        const NoticeLine line = notices().back();
        ASSERT_GE(line.texts.size(), 2u) << line.text();
        EXPECT_EQ(line.texts[0], "下载失败");
        EXPECT_TRUE(line.texts[1].starts_with("paper.bin: ")) << line.text();
        EXPECT_TRUE(downloads_listing().empty());
    }
}

// The same framings whole are saved byte for byte, with the site's login (an HttpOnly cookie)
// going along, however the body is fetched.
TEST_F(EngineDownloads, WholeBodiesInEveryFramingAreSavedWithTheSitesLogin)
{
    const std::string body = exam_bytes(60000);
    const Sending framings[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    HttpResponse page = HttpResponse::html(kPage);
    page.headers.emplace_back("Set-Cookie", "exam_session=s3cret; HttpOnly; Path=/");
    ASSERT_TRUE(open("/materials.html", page));
    std::size_t done = 0;
    for (const auto& framing : framings) {
        SCOPED_TRACE(::testing::Message() << "chunks " << framing.chunks << ", gzip " << framing.gzip);
        site.route("/files/cut", [&](const HttpRequest& request) {
            if (request.header("Cookie").value_or("").find("exam_session=s3cret") == std::string::npos)
                return HttpResponse::text(403, "log in first");
            return sent(body, framing, request);
        });
        click("cut");
        ASSERT_TRUE(wait_for_notices(++done, "succeeded")) << notices().back().text();
        const fs::path saved = folders.downloads() /
                               (done == 1 ? "paper.bin" : "paper_" + std::to_string(done - 1) + ".bin");
        EXPECT_EQ(read_file(saved), body);
    }
    EXPECT_EQ(downloads_listing().size(), std::size(framings));
}

// The engine's network process can die on its own; every download it carried is then over.
TEST_F(EngineDownloads, ADeadNetworkProcessLeavesNothingHiddenAndEveryCallIsAnswered)
{
    auto slow = HttpResponse::download("text/plain", "attachment; filename=\"slow notes.txt\"",
                                       std::string(20000, 's'));
    slow.chunk_bytes = 1000;
    slow.chunk_delay = std::chrono::milliseconds(300);
    site.serve("/files/slow", slow);
    auto paper = HttpResponse::pdf("%PDF-1.4 " + std::string(4000, 'p'));
    paper.chunk_bytes = 1000;
    paper.chunk_delay = std::chrono::milliseconds(500);
    site.serve("/papers/paper.pdf", paper);
    ASSERT_TRUE(open("/materials.html", kPage));

    click("slow");
    run("window.answers = []; for (let i = 0; i < 3; i++) __HOST__.core.invoke('download_pdf', {url: " +
        json(site.url("/papers/paper.pdf")).dump() +
        "}).then(v => answers.push({ok: v}), e => answers.push({err: String(e)})); return null;");
    // The engine is writing (in a hidden folder of ours, beside files of its own), and our
    // three requests are out.
    ASSERT_TRUE(harness->wait_until([&] {
        for (const auto& name : downloads_listing())
            if (fs::is_directory(folders.downloads() / name) && !fs::is_empty(folders.downloads() / name))
                return true;
        return false;
    }));
    ASSERT_TRUE(site.wait_for_requests(5, std::chrono::seconds(10)));

    std::vector<pid_t> network;
    for (const auto& process : processes_below(getpid()))
        if (process.name == "WebKitNetworkPr" && process.state != 'Z')
            network.push_back(process.pid);
    ASSERT_FALSE(network.empty());
    for (const pid_t pid : network)
        kill(pid, SIGKILL);

    ASSERT_TRUE(wait_for_notices(1, "failed"));
    EXPECT_EQ(notices()[0].texts, (std::vector<std::string>{"下载失败", "slow notes.txt: 下载中断：网络进程意外结束"}));
    ASSERT_TRUE(wait_in_page("answers.length === 3"));
    const json answers = run("return answers;");
    for (const auto& answer : answers) {
        ASSERT_TRUE(answer.contains("ok")) << answer;
        EXPECT_EQ(read_file(answer["ok"].get<std::string>()), paper.body);
    }
    // Nothing hidden is left: neither our name nor the engine's.
    EXPECT_EQ(downloads_listing(), (std::set<std::string>{"paper.pdf", "paper_1.pdf", "paper_2.pdf"}));
}

// The desktop's default application is the recording handler of the test's own folders.
class EngineDownloadsOpened : public EngineDownloads {};

TEST_F(EngineDownloadsOpened, ShowsProgressThenOpensTheFileAndGoesAwayByItself)
{
    auto slow = HttpResponse::download("text/plain", "attachment; filename=\"slow notes.txt\"", std::string(6000, 's'));
    slow.chunk_bytes = 1000;
    slow.chunk_delay = std::chrono::milliseconds(1000);
    site.serve("/files/slow", slow);
    ASSERT_TRUE(open("/materials.html", kPage));

    // Two at once: each its own line, the slow one still running while the other is done.
    click("slow");
    ASSERT_TRUE(wait_for_notices(1, "running"));
    click("notes");
    ASSERT_TRUE(harness->wait_until([&] {
        const auto lines = notices();
        return lines.size() == 2 && lines[0].state == "running" && lines[1].state == "succeeded";
    }));
    const NoticeLine running = notices()[0];
    EXPECT_EQ(running.texts.at(0), "正在下载");
    EXPECT_EQ(running.texts.at(1), "slow notes.txt");
    EXPECT_TRUE(running.buttons.empty());
    window_snapshot("engine-download-notices");

    ASSERT_TRUE(wait_for_notices(2, "succeeded"));
    const fs::path saved = folders.downloads() / "slow notes.txt";
    EXPECT_EQ(read_file(saved), std::string(6000, 's'));
    const NoticeLine done = notices()[0];
    EXPECT_EQ(done.texts, (std::vector<std::string>{"下载成功！", "保存至: " + saved.string()}));
    ASSERT_NE(done.button("打开文件"), nullptr);
    window_snapshot("engine-download-succeeded");

    gtk_button_clicked(GTK_BUTTON(done.button("打开文件")));
    EXPECT_EQ(wait_for_opened(1), std::vector<std::string>{saved.string()});
    // Saved this run, so a page's open_file may open it too.
    EXPECT_EQ(run(settle("__HOST__.core.invoke('open_file', {path: " + json(saved.string()).dump() + "})")),
              json({{"ok", nullptr}}));
    EXPECT_EQ(wait_for_opened(2), (std::vector<std::string>{saved.string(), saved.string()}));

    // Some seconds after success the lines go by themselves.
    EXPECT_TRUE(harness->wait_until([&] { return notices().empty(); }, std::chrono::seconds(20)));
}

}  // namespace
