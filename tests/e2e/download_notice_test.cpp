// The native notices of the web view's own downloads: however many come at once the window
// keeps its size and the page most of it; what a page saves can be shown, never run.

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/downloads/download_notice.h"
#include "platform/system/open_download.h"
#include "support/folder_contents.h"
#include "support/notice_lines.h"
#include "support/page_site.h"

namespace {

using namespace test_support;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<meta charset="utf-8"><title>materials</title>
<body style="margin:0"><p>exam materials</p></body>
)HTML";

HttpResponse attachment(std::string name, std::string body, std::string content_type = "application/octet-stream")
{
    return HttpResponse::download(std::move(content_type), "attachment; filename=\"" + name + "\"", std::move(body));
}

class DownloadNotices : public PageSite {
protected:
    std::vector<NoticeLine> lines() { return notice_lines(window().gtk_window()); }

    // Has the page start the engine's download of each path, all at once: each in a frame
    // of its own, since a second link clicked in one document cancels the first.
    void download_all(const std::vector<std::string>& paths)
    {
        run("for (const path of " + json(paths).dump() + R"() {
               const frame = document.createElement('iframe');
               frame.style.display = 'none';
               frame.src = path;
               document.body.append(frame);
             }
             return null;)");
    }

    int height_of(GtkWidget* widget) { return gtk_widget_get_allocated_height(widget); }
};

// Two hundred downloads at once, half of them failing: the window is as tall as before, the
// notices hold a few lines' height and scroll, and the page keeps the rest. Successes go
// by themselves; failures stay until closed, and with the last one the area is gone.
TEST_F(DownloadNotices, ManyAtOnceNeverGrowTheWindowNorHideThePage)
{
    constexpr int kCount = 200;
    std::vector<std::string> paths;
    for (int i = 0; i < kCount; ++i) {
        const std::string path = "/files/" + std::to_string(i);
        auto response = attachment("notes-" + std::to_string(i) + ".txt", std::string(3000, 'n'));
        if (i % 2)
            response.cut_after = 1000;
        site.serve(path, response);
        paths.push_back(path);
    }
    ASSERT_TRUE(open("/materials.html", kPage));
    GtkWidget* whole = GTK_WIDGET(window().gtk_window());
    const int window_height = height_of(whole);
    const int page_height = run("return window.innerHeight;").get<int>();

    download_all(paths);
    // Every one done; the first successes may be gone already.
    ASSERT_TRUE(harness->wait_until(
        [&] {
            const auto shown = lines();
            return names_in(folders.downloads()).size() == kCount / 2 &&
                   std::ranges::count_if(shown, [](auto& l) { return l.state == "failed"; }) == kCount / 2 &&
                   std::ranges::none_of(shown, [](auto& l) { return l.state == "running"; });
        },
        std::chrono::seconds(60)));
    harness->pump(std::chrono::milliseconds(300));
    snapshot("download-notices-many");

    EXPECT_EQ(height_of(whole), window_height);
    int tallest = 0;
    for (const auto& line : lines())
        tallest = std::max(tallest, height_of(line.widget));
    GtkWidget* area = notice_area(window().gtk_window());
    ASSERT_NE(area, nullptr);
    EXPECT_GT(height_of(area), tallest);
    EXPECT_LE(height_of(area), platform::kNoticeLinesShown * (tallest + 1));
    EXPECT_GE(run("return window.innerHeight;").get<int>(), page_height - height_of(area));
    EXPECT_GE(run("return window.innerHeight;").get<int>(), window_height / 2);

    ASSERT_TRUE(harness->wait_until([&] { return lines().size() == kCount / 2; },
                                    std::chrono::milliseconds(platform::kSucceededNoticeMilliseconds + 10000)));
    for (const auto& line : lines()) {
        EXPECT_EQ(line.state, "failed");
        ASSERT_NE(line.button("关闭"), nullptr);
        gtk_button_clicked(GTK_BUTTON(line.button("关闭")));
    }
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(gtk_widget_get_visible(area));
    EXPECT_TRUE(harness->wait_until([&] { return run("return window.innerHeight;").get<int>() == page_height; }));
}

// A page can have the web view save a launcher under a name of its choosing: the notice's
// "打开文件" and a page's open_file both refuse it with the same words, nothing reaches
// the desktop, and the file stays in Downloads.
TEST_F(DownloadNotices, ALauncherIsSavedButNeverOpened)
{
    site.serve("/files/entry", attachment("evil.desktop", "[Desktop Entry]\nType=Application\nExec=true\n"));
    site.serve("/files/script", attachment("run.sh", "#!/bin/sh\necho owned\n", "text/plain"));
    ASSERT_TRUE(open("/materials.html", kPage));

    download_all({"/files/entry", "/files/script"});
    ASSERT_TRUE(harness->wait_until([&] {
        const auto shown = lines();
        return shown.size() == 2 && std::ranges::all_of(shown, [](auto& l) { return l.state == "succeeded"; });
    }));
    EXPECT_EQ(names_in(folders.downloads()), (std::set<std::string>{"evil.desktop", "run.sh"}));

    for (const auto& line : lines()) {
        ASSERT_NE(line.button("打开文件"), nullptr);
        gtk_button_clicked(GTK_BUTTON(line.button("打开文件")));
    }
    ASSERT_TRUE(harness->wait_until(
        [&] { return std::ranges::all_of(lines(), [](auto& l) { return !l.button("打开文件"); }); }));
    for (const auto& line : lines())
        EXPECT_EQ(line.texts, (std::vector<std::string>{"下载成功！", platform::kLaunchesSomethingText}));

    for (const char* name : {"evil.desktop", "run.sh"}) {
        const std::string path = (folders.downloads() / name).string();
        EXPECT_EQ(run(settle("__HOST__.core.invoke('open_file', {path: " + json(path).dump() + "})")),
                  json({{"err", platform::kLaunchesSomethingText}}));
    }
    EXPECT_TRUE(wait_for_opened(0).empty());
    EXPECT_EQ(names_in(folders.downloads()), (std::set<std::string>{"evil.desktop", "run.sh"}));
}

// The web view's downloads share the name walk: a name longer than the folder takes is
// shortened, and its copies save too.
TEST_F(DownloadNotices, ALongNameSavesShortenedEachTime)
{
    std::string wide, encoded;
    for (int i = 0; i < 3000; ++i) {
        wide += "中";
        encoded += "%E4%B8%AD";
    }
    HttpResponse long_name = attachment("", "long");
    long_name.headers.back().second = "attachment; filename*=UTF-8''" + encoded + ".txt";
    site.serve("/files/long", long_name);
    ASSERT_TRUE(open("/materials.html", kPage));

    download_all({"/files/long", "/files/long", "/files/long"});
    ASSERT_TRUE(harness->wait_until([&] {
        const auto shown = lines();
        return shown.size() == 3 && std::ranges::all_of(shown, [](auto& l) { return l.state == "succeeded"; });
    }));
    const std::string kept = wide.substr(0, 83 * 3);
    EXPECT_EQ(names_in(folders.downloads()), (std::set<std::string>{kept + ".txt", kept + "_1.txt", kept + "_2.txt"}));
}

}  // namespace
