// The download notice: a PDF link from the click to the file on disk, the notice's three
// states, its buttons, its timer, and texts that are never taken as markup.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/page_site.h"

namespace {

using namespace test_support;
using nlohmann::json;

// Wraps the bridge's invoke so each call is recorded before it is sent, then marked settled with
// its value, or its error as a string, once the answer arrives; tests wait on settled rather than
// on time. apply keeps the receiver and every argument the caller passed.
constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<meta charset="utf-8"><title>notices</title>
<body style="margin:0;background:#f0f0f0">
<p>exam papers</p>
<a id="guide" target="_blank" href="files/Guide.PDF">guide</a>
<a id="missing" target="_blank" href="files/missing.pdf">missing</a>
<script>
  // Records every call the script makes through the bridge, and how the native side answered.
  window.calls = [];
  const realInvoke = __HOST__.core.invoke;
  __HOST__.core.invoke = function (cmd, args) {
    const call = {cmd: cmd, args: args, settled: false};
    window.calls.push(call);
    const answer = realInvoke.apply(this, arguments);
    answer.then((value) => { call.settled = true; call.value = value; },
                (reason) => { call.settled = true; call.error = String(reason); });
    return answer;
  };
</script>
)HTML";

// Compared as the exact style attribute, so order and every semicolon matter. The background
// #17a2b8 is the rgb(23, 162, 184) checked below, and the 0.3 s transition is why the later
// colours are awaited rather than read at once.
constexpr const char* kContainerStyle =
    "position:fixed;top:20px;right:20px;background:#17a2b8;color:#fff;padding:15px 20px;border-radius:8px;"
    "box-shadow:0 4px 12px rgba(0,0,0,0.15);z-index:2147483647;transition:all 0.3s;font-family:sans-serif;";
constexpr const char* kRowStyle = "display:flex;align-items:center;gap:10px;";
// Shared by the close button of the success notice and of the failure notice.
constexpr const char* kCloseStyle =
    "background:transparent;color:#fff;border:1px solid rgba(255,255,255,0.5);padding:6px 12px;"
    "border-radius:4px;cursor:pointer;font-size:12px;";

// The notice's parts, read from the page.
constexpr const char* kDescribe = R"(
    const describe = (notice) => notice && ({
        id: notice.id,
        background: getComputedStyle(notice).backgroundColor,
        blocks: Array.from(notice.children, (block) => ({
            style: block.getAttribute("style"),
            text: block.textContent,
            icon: block.querySelector("svg") && Array.from(block.querySelector("svg").children, (shape) => shape.outerHTML).join(""),
            buttons: Array.from(block.querySelectorAll("button"),
                                (b) => ({id: b.id, text: b.textContent, style: b.getAttribute("style")})),
            spans: Array.from(block.querySelectorAll("span"), (s) => s.getAttribute("style")),
        })),
        elements: notice.querySelectorAll("*").length,
    });
)";

class PageNotice : public PageSite {
protected:
    // The first element whose id begins with "toast-", described; JSON null when there is none,
    // because describe passes a missing notice straight through.
    json notice(const std::string& selector = "[id^='toast-']")
    {
        // The selector is placed inside a double-quoted script string, so it must not contain a
        // double quote; the default's single quotes fit that.
        return run(std::string(kDescribe) + "return describe(document.querySelector(\"" + selector + "\"));");
    }
};

TEST_F(PageNotice, TakesAPdfLinkFromClickToFileAndOffersToOpenIt)
{
    // Slow enough that the downloading state can be seen.
    auto pdf = HttpResponse::pdf(std::string("%PDF-1.4\n") + std::string(4000, 'x') + "\n%%EOF\n");
    // The 4016-byte body splits into five chunks: four of 1000 bytes and one of 16.
    pdf.chunk_bytes = 1000;
    pdf.chunk_delay = std::chrono::milliseconds(300);
    site.serve("/docs/files/Guide.PDF", pdf);
    ASSERT_TRUE(open("/docs/index.html", kPage));

    // The notice is read in the next script call, while the slow body is still arriving, so it
    // must appear as soon as the click is taken over.
    run("document.getElementById('guide').click();");
    const json downloading = notice();
    ASSERT_TRUE(downloading.is_object());
    const std::string id = downloading["id"];
    // An id is "toast-" followed by one to nine digits or lowercase letters; the button ids later
    // are built from it.
    EXPECT_TRUE(std::regex_match(id, std::regex("toast-[0-9a-z]{1,9}"))) << id;
    EXPECT_EQ(run("return document.body.lastElementChild.id;"), id);
    EXPECT_EQ(run("return document.getElementById('" + id + "').getAttribute('style');"), kContainerStyle);
    EXPECT_EQ(downloading["background"], "rgb(23, 162, 184)");
    EXPECT_EQ(downloading["blocks"],
              json::array({{{"style", kRowStyle},
                            {"text", "正在下载 PDF 文件..."},
                            {"icon", "<path d=\"M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4\"></path>"
                                     "<polyline points=\"7 10 12 15 17 10\"></polyline>"
                                     "<line x1=\"12\" y1=\"15\" x2=\"12\" y2=\"3\"></line>"},
                            {"buttons", json::array()},
                            {"spans", json::array({"font-size:14px;"})}}}));
    EXPECT_EQ(run("const icon = document.querySelector('#" + id +
                  " svg'); return ['width', 'height', 'viewBox', "
                  "'fill', 'stroke', 'stroke-width'].map((name) => icon.getAttribute(name));"),
              json::array({"20", "20", "0 0 24 24", "none", "currentColor", "2"}));
    // Exactly one bridge call so far: download_pdf with the link's resolved absolute address, not
    // the href as written.
    EXPECT_EQ(run("return calls.map((call) => [call.cmd, call.args]);"),
              json::array({json::array({"download_pdf", {{"url", site.url("/docs/files/Guide.PDF")}}})}));
    snapshot("page-notice-downloading");

    ASSERT_TRUE(wait_in_page("calls[0].settled"));
    const std::string saved = (folders.downloads() / "Guide.PDF").string();
    // The answer is the saved path: the downloads folder plus the link's file name with its case
    // kept.
    ASSERT_EQ(run("return calls[0].value;"), saved);
    std::ifstream file(saved, std::ios::binary);
    // The 9-byte "%PDF-1.4" line and the 7-byte "%%EOF" trailer make the 16, so the whole body
    // reached the disk.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}).size(), 4000u + 16u);

    // A button appears only once the download is answered; the unchanged id checked next shows the
    // notice was changed in place rather than replaced.
    ASSERT_TRUE(wait_in_page("document.querySelector(\"[id^='toast-'] button\")"));
    const json success = notice();
    EXPECT_EQ(success["id"], id);
    ASSERT_EQ(success["blocks"].size(), 3u);
    EXPECT_EQ(success["blocks"][0]["style"], kRowStyle);
    EXPECT_EQ(success["blocks"][0]["text"], "下载成功！");
    EXPECT_EQ(success["blocks"][0]["spans"], json::array({"font-size:15px;font-weight:bold;"}));
    EXPECT_EQ(
        success["blocks"][0]["icon"],
        "<path d=\"M22 11.08V12a10 10 0 1 1-5.93-9.14\"></path><polyline points=\"22 4 12 14.01 9 11.01\"></polyline>");
    EXPECT_EQ(success["blocks"][1]["style"],
              "margin-top:8px;font-size:12px;opacity:0.9;word-break:break-all;max-width:250px;");
    EXPECT_EQ(success["blocks"][1]["text"], "保存至: " + saved);
    EXPECT_EQ(success["blocks"][2]["style"], "margin-top:12px;display:flex;gap:10px;justify-content:flex-end;");
    EXPECT_EQ(success["blocks"][2]["buttons"],
              json::array({{{"id", "open-btn-" + id},
                            {"text", "打开文件"},
                            {"style", "background:#fff;color:#28a745;border:none;padding:6px 12px;border-radius:4px;"
                                      "cursor:pointer;font-weight:bold;font-size:12px;"}},
                           {{"id", "close-btn-" + id}, {"text", "关闭"}, {"style", kCloseStyle}}}));
    // The colour fades over 0.3 s.
    ASSERT_TRUE(
        wait_in_page("getComputedStyle(document.getElementById('" + id + "')).backgroundColor === 'rgb(40, 167, 69)'"));
    snapshot("page-notice-success");

    // The open button hands the saved file to the desktop's PDF application, and may be used
    // again; the notice stays.
    run("document.getElementById('open-btn-" + id + "').click(); document.getElementById('open-btn-" + id +
        "').click();");
    // One download call plus one open_file call per click makes three, each settled before the
    // calls are read.
    ASSERT_TRUE(wait_in_page("calls.length === 3 && calls[1].settled && calls[2].settled"));
    const json opens = run("return calls.slice(1);");
    for (const auto& call : opens) {
        EXPECT_EQ(call["cmd"], "open_file");
        EXPECT_EQ(call["args"], json({{"path", saved}}));
        EXPECT_FALSE(call.contains("error")) << call.dump();
    }
    // Both clicks reach the desktop side, each opening the saved path.
    EXPECT_EQ(wait_for_opened(2), std::vector<std::string>(2, saved));
    EXPECT_EQ(notice()["id"], id);

    run("document.getElementById('close-btn-" + id + "').click();");
    // Closing removes the notice at once: it is read right after the click, with no wait.
    EXPECT_EQ(notice(), nullptr);
}

// missing.pdf is never served, so the download fails and the rejection's text becomes the notice's
// message.
TEST_F(PageNotice, ShowsAFailureInRedUntilClosed)
{
    ASSERT_TRUE(open("/docs/index.html", kPage));
    run("document.getElementById('missing').click();");
    ASSERT_TRUE(wait_in_page("calls.length === 1 && calls[0].settled"));
    const json call = run("return calls[0];");
    ASSERT_TRUE(call.contains("error")) << call.dump();
    const std::string error = call["error"];

    ASSERT_TRUE(wait_in_page("document.querySelector(\"[id^='toast-'] button\")"));
    const json failure = notice();
    const std::string id = failure["id"];
    ASSERT_EQ(failure["blocks"].size(), 3u);
    EXPECT_EQ(failure["blocks"][0]["text"], "下载失败");
    EXPECT_EQ(failure["blocks"][0]["spans"], json::array({"font-size:15px;font-weight:bold;"}));
    EXPECT_EQ(failure["blocks"][0]["icon"], "<circle cx=\"12\" cy=\"12\" r=\"10\"></circle>"
                                            "<line x1=\"12\" y1=\"8\" x2=\"12\" y2=\"12\"></line>"
                                            "<line x1=\"12\" y1=\"16\" x2=\"12.01\" y2=\"16\"></line>");
    // Unlike the success notice, the message block has no word-break and the button row no gap, as
    // it holds a single close button.
    EXPECT_EQ(failure["blocks"][1]["style"], "margin-top:8px;font-size:12px;opacity:0.9;max-width:250px;");
    EXPECT_EQ(failure["blocks"][1]["text"], error);
    EXPECT_EQ(failure["blocks"][2]["style"], "margin-top:12px;display:flex;justify-content:flex-end;");
    // The failure's close button id starts with close-err- instead of close-btn-.
    EXPECT_EQ(failure["blocks"][2]["buttons"],
              json::array({{{"id", "close-err-" + id}, {"text", "关闭"}, {"style", kCloseStyle}}}));
    ASSERT_TRUE(
        wait_in_page("getComputedStyle(document.getElementById('" + id + "')).backgroundColor === 'rgb(220, 53, 69)'"));
    snapshot("page-notice-failure");

    run("document.getElementById('close-err-" + id + "').click();");
    EXPECT_EQ(notice(), nullptr);
}

TEST_F(PageNotice, ShowsPathsAndErrorsAsText)
{
    ASSERT_TRUE(open("/docs/index.html", kPage));
    // The bridge's answers stand in for the native side here: texts no real download gives.
    run(R"(
        __HOST__.core.invoke = (cmd, args) => args.url.endsWith("/files/Guide.PDF")
            ? Promise.resolve("/home/u/Downloads/<img src=x onerror=alert(1)>&amp;.pdf")
            : Promise.reject("<b>refused</b> & gone");
        document.getElementById("guide").click();
        document.getElementById("missing").click();)");
    // Both clicks run in one script turn; three buttons in all, two on the success and one on the
    // failure, show both answers arrived.
    ASSERT_TRUE(wait_in_page("document.querySelectorAll(\"[id^='toast-'] button\").length === 3"));
    const json notices = run(std::string(kDescribe) +
                             "return Array.from(document.querySelectorAll(\"[id^='toast-']\"), describe);");
    // Listed in document order: the success first, its link having been clicked first.
    ASSERT_EQ(notices.size(), 2u);
    // The texts match the strings exactly: had they been parsed as markup, "&amp;" would read as
    // "&" and the img and b tags would have become elements.
    EXPECT_EQ(notices[0]["blocks"][1]["text"], "保存至: /home/u/Downloads/<img src=x onerror=alert(1)>&amp;.pdf");
    EXPECT_EQ(notices[1]["blocks"][1]["text"], "<b>refused</b> & gone");
    // Icon shapes and buttons only: no element came from the texts.
    EXPECT_EQ(run("return document.querySelectorAll(\"[id^='toast-'] img, [id^='toast-'] b\").length;"), 0);
}

TEST_F(PageNotice, RemovesASuccessAfterFifteenSecondsAndKeepsAFailure)
{
    // Serving the guide makes one notice succeed, while the unserved missing.pdf makes the other
    // fail.
    site.serve("/docs/files/Guide.PDF", HttpResponse::pdf("%PDF-1.4 guide"));
    ASSERT_TRUE(open("/docs/index.html", kPage));
    // Timed by the page's own clock, so a busy machine delays the test, not the verdict.
    run(R"(
        window.noticeTimes = {};
        new MutationObserver(changes => {
          for (const change of changes) {
            for (const node of change.addedNodes)
              if (node.querySelector && node.querySelector("[id^='open-btn-']"))
                noticeTimes.success = performance.now();
            for (const node of change.removedNodes)
              if (node.id && node.id.startsWith('toast-')) noticeTimes.removed = performance.now();
          }
        }).observe(document.body, {childList: true, subtree: true});
        document.getElementById('guide').click();
        document.getElementById('missing').click();)");
    ASSERT_TRUE(wait_in_page("document.querySelectorAll(\"[id^='toast-'] button\").length === 3"));
    // Up to 40 seconds, room for the 15-second timer on a slow machine; only the success is ever
    // removed, so the first removal recorded is its own.
    ASSERT_TRUE(wait_in_page("noticeTimes.removed !== undefined", std::chrono::seconds(40)));
    // Measured from when a node holding the open button was added, which is when the notice turned
    // to success, to its removal.
    const double shown_for = run("return noticeTimes.removed - noticeTimes.success;");
    // 100 ms below 15000 and up to 5 s above allow for timer and observer delays.
    EXPECT_GE(shown_for, 14900.0);
    EXPECT_LT(shown_for, 15000.0 + 5000.0);
    // The failure stays until it is closed.
    EXPECT_EQ(run("return document.querySelectorAll(\"[id^='toast-']\").length;"), 1);
    // Its close-err- button marks the remaining notice as the failure.
    EXPECT_EQ(run("return !!document.querySelector(\"[id^='close-err-']\");"), true);
}

}  // namespace
