// Which links and window.open calls the page-integration script takes over, and where each
// one goes: a download with a notice, the in-page window, or on as the page meant it.

#include <gtest/gtest.h>

#include "support/page_site.h"

namespace {

using namespace test_support;
using nlohmann::json;

// One page holding every kind of link. Each anchor's own click handler records the click
// and then ends it, so a click that goes on as usual is seen and harmless.
constexpr const char* kLinksPage = R"HTML(<!DOCTYPE html>
<meta charset="utf-8"><title>links</title>
<body>
<a id="guide" target="_blank" href="files/Guide.PDF">guide</a>
<a id="fragment" target="_blank" href="guide.pdf#page=2">page two</a>
<a id="query-pdf" target="_blank" href="download?file=a.pdf">query</a>
<a id="pdf-query" target="_blank" href="a.pdf?v=1">versioned</a>
<a id="pdfx" target="_blank" href="notes.pdfx">pdfx</a>
<a id="absolute" target="_blank" href="__SITE__/docs/other.html">absolute</a>
<a id="hash" target="_blank" href="#">hash</a>
<a id="image" target="_blank" href="pictures/p.html"><img alt="" width="20" height="20"
   src="data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw=="></a>
<a id="upper" target="_BLANK" href="#upper">upper</a>
<a id="named" target="elsewhere" href="#named">named</a>
<a id="untargeted" href="#untargeted">untargeted</a>
<a id="empty" target="_blank" href="">empty</a>
<a id="missing" target="_blank">missing</a>
<iframe name="named-frame" src="about:blank"></iframe>
<script>
  window.reached = [];
  for (const anchor of document.querySelectorAll("a"))
    anchor.addEventListener("click", (event) => {
      window.reached.push({id: anchor.id, prevented: event.defaultPrevented});
      event.preventDefault();
      event.stopPropagation();  // nor is it handed to the system's browser
    });
</script>
)HTML";

// The three ways a clicked link can end, each checked by its own branch of the switch below: a
// download with one notice and a request at the site, the in-page window showing the link's
// address, or the anchor's own handler reached with the click not yet prevented.
enum class Outcome { Download, InPageWindow, PassedOn };

struct LinkCase {
    const char* clicked;  // CSS selector of the element clicked
    Outcome outcome;
    // For Download the exact request target, query included; for InPageWindow a path under /docs/,
    // or empty for the page's own address plus "#"; null for PassedOn, where nothing is compared.
    const char* expected;  // Download: request target at the site; InPageWindow: frame address
};

class PageLinks : public PageSite {
protected:
    void SetUp() override
    {
        // Only the three Download targets are served, at the paths and queries the links resolve
        // to under /docs/.
        site.serve("/docs/files/Guide.PDF", HttpResponse::pdf("%PDF-1.4 guide"));
        site.serve("/docs/download", HttpResponse::pdf("%PDF-1.4 query"));
        site.serve("/docs/a.pdf", HttpResponse::pdf("%PDF-1.4 versioned"));
        std::string page = kLinksPage;
        // Replaces the page's single eight-character __SITE__ marker with the site's origin, so
        // #absolute names /docs/other.html on this same site and must give the same frame address
        // a relative link would.
        page.replace(page.find("__SITE__"), 8, "http://" + site.address());
        // Served under /docs/ so that every relative href resolves there, as the expected
        // addresses below assume.
        ASSERT_TRUE(open("/docs/index.html", page));
    }

    // Clicks, then reports what the click led to, and closes any in-page window again.
    json click(const std::string& selector)
    {
        // Clears the click record and old notices first, so the report counts only this click; the
        // selector is dumped as JSON to become a quoted script string. The frame and notice count
        // are read in the same script turn as the click, so a takeover must show at once; the
        // Escape keydown closes the in-page window before the next case.
        return run(R"(
            window.reached = [];
            document.querySelectorAll('[id^="toast-"]').forEach((notice) => notice.remove());
            document.querySelector()" +
                   json(selector).dump() + R"().click();
            const frame = document.querySelector("#external-modal iframe");
            const report = {reached: window.reached, notices: document.querySelectorAll('[id^="toast-"]').length,
                            frame: frame ? frame.src : null};
            document.dispatchEvent(new KeyboardEvent("keydown", {key: "Escape"}));
            return report;)");
    }

    // True once any recorded request has exactly this target, query included; requests accumulate,
    // so an earlier matching request also counts.
    bool site_received(const std::string& target)
    {
        return harness->wait_until([&] {
            for (const auto& request : site.requests())
                if (request.target == target)
                    return true;
            return false;
        });
    }
};

TEST_F(PageLinks, TakesOverOnlyBlankLinksWithAnAddress)
{
    const std::string page = site.url("/docs/index.html");
    const std::string docs = site.url("/docs/");
    // Taken over are links with target exactly "_blank" and a non-empty href. A path or query
    // ending in .pdf, case aside, downloads; a fragment after it or a longer extension such as
    // .pdfx opens the in-page window, as does a click on an image inside the anchor.
    const LinkCase cases[] = {
        {"#guide", Outcome::Download, "/docs/files/Guide.PDF"},
        {"#query-pdf", Outcome::Download, "/docs/download?file=a.pdf"},
        {"#pdf-query", Outcome::Download, "/docs/a.pdf?v=1"},
        {"#fragment", Outcome::InPageWindow, "guide.pdf#page=2"},
        {"#pdfx", Outcome::InPageWindow, "notes.pdfx"},
        {"#absolute", Outcome::InPageWindow, "other.html"},
        {"#image img", Outcome::InPageWindow, "pictures/p.html"},
        {"#hash", Outcome::InPageWindow, ""},
        {"#upper", Outcome::PassedOn, nullptr},
        {"#named", Outcome::PassedOn, nullptr},
        {"#untargeted", Outcome::PassedOn, nullptr},
        {"#empty", Outcome::PassedOn, nullptr},
        {"#missing", Outcome::PassedOn, nullptr},
    };
    for (const auto& link : cases) {
        SCOPED_TRACE(link.clicked);
        const json report = click(link.clicked);
        switch (link.outcome) {
        case Outcome::Download:
            // An empty record shows the anchor's own handler never ran: the takeover stopped the
            // click before it.
            EXPECT_EQ(report["reached"], json::array());
            EXPECT_EQ(report["notices"], 1);
            EXPECT_EQ(report["frame"], nullptr);
            EXPECT_TRUE(site_received(link.expected));
            break;
        case Outcome::InPageWindow: {
            EXPECT_EQ(report["reached"], json::array());
            EXPECT_EQ(report["notices"], 0);
            // "" gives the page's address plus "#", since href="#" points at the page itself;
            // "notes.pdfx" gives site.url("/docs/") + "notes.pdfx".
            const std::string expected = std::string(link.expected).empty() ? page + "#" : docs + link.expected;
            EXPECT_EQ(report["frame"], expected);
            break;
        }
        case Outcome::PassedOn:
            // substr(1) drops the selector's leading '#' to get the anchor's id, so "#upper"
            // expects {id: "upper", prevented: false}; every PassedOn selector has that plain
            // form.
            EXPECT_EQ(report["reached"],
                      json::array({{{"id", json(link.clicked).get<std::string>().substr(1)}, {"prevented", false}}}));
            EXPECT_EQ(report["notices"], 0);
            EXPECT_EQ(report["frame"], nullptr);
            break;
        }
    }
    // Each link taken over is announced with its text as written.
    EXPECT_TRUE(harness->wait_for_console("尝试打开链接: files/Guide.PDF"));
    EXPECT_EQ(console_count("尝试打开链接: #"), 1u);
    // The passed-on #upper writes nothing to the console.
    EXPECT_EQ(console_count("尝试打开链接: #upper"), 0u);
}

TEST_F(PageLinks, TakesOverWindowOpenForBlankOnly)
{
    // The Escape keydown closes the window opened for the URL object, so the frame read after the
    // no-address call shows whether that call opened one.
    const json report = run(R"(
        const frameSrc = () => {
            const frame = document.querySelector("#external-modal iframe");
            return frame ? frame.src : null;
        };
        const report = {};
        report.blank = window.open("pages/w.html", "_blank", "width=100");
        report.blankFrame = frameSrc();
        report.urlObject = window.open(new URL(location.origin + "/docs/object.html"), "_blank");
        report.urlObjectFrame = frameSrc();
        document.dispatchEvent(new KeyboardEvent("keydown", {key: "Escape"}));
        report.noUrl = window.open(undefined, "_blank");
        report.noUrlFrame = frameSrc();
        const named = document.querySelector('iframe[name="named-frame"]').contentWindow;
        report.named = window.open("named.html", "named-frame") === named;
        report.namedNoOpener = window.open("named.html", "named-frame", "noopener");
        report.self = window.open("#self", "_self") === window;
        report.hash = location.hash;
        return report;)");
    // A taken-over call returns null instead of a window, and "pages/w.html" is resolved against
    // /docs/index.html.
    EXPECT_EQ(report["blank"], nullptr);
    EXPECT_EQ(report["blankFrame"], site.url("/docs/pages/w.html"));
    EXPECT_EQ(report["urlObject"], nullptr);
    EXPECT_EQ(report["urlObjectFrame"], site.url("/docs/object.html"));
    // With no address the call still returns null, yet no in-page window opens.
    EXPECT_EQ(report["noUrl"], nullptr);
    EXPECT_EQ(report["noUrlFrame"], nullptr);
    // Other targets reach the engine's own window.open with every argument, result returned.
    EXPECT_EQ(report["named"], true);
    // With "noopener" the engine's own window.open returns null, so null here is its result, not a
    // takeover.
    EXPECT_EQ(report["namedNoOpener"], nullptr);
    EXPECT_EQ(report["self"], true);
    // The changed hash shows the _self call really navigated.
    EXPECT_EQ(report["hash"], "#self");
    // Either of the two loads of named.html into the named frame satisfies this wait.
    EXPECT_TRUE(harness->wait_until([&] {
        for (const auto& request : site.requests())
            if (request.target == "/docs/named.html")
                return true;
        return false;
    }));
    EXPECT_EQ(console_count("尝试打开链接: undefined"), 0u);
}

}  // namespace
