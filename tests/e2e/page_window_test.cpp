// The in-page window: how it opens and is replaced, maximise and restore, drag, resize,
// minimise, Escape, windows within its frame, and the fallback when it cannot be built.

#include <gtest/gtest.h>

#include "support/page_site.h"

namespace {

using namespace test_support;
using nlohmann::json;

// Markup for the page every PageWindow test opens. The two target="_blank" links give the page
// script something to turn into an in-page window, the button gives the minimise test something to
// hit beneath the overlay, and the inline script provides the window.updateStatus hook whose calls
// the tests read back from window.statuses.
constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<meta charset="utf-8"><title>window</title>
<body style="margin:0;font-family:sans-serif">
<h1>Practice papers</h1>
<p><a id="first" target="_blank" href="inner.html">first</a>
   <a id="second" target="_blank" href="second.html">second</a></p>
<button id="page-button" onclick="window.pageClicks = (window.pageClicks || 0) + 1">page button</button>
<script>
  window.statuses = [];
  window.updateStatus = (text) => window.statuses.push(text);
</script>
)HTML";

// Markup for the page first shown inside the window's frame. Its own _blank link and PDF link let
// the frame test check that the integration script also runs inside the frame and acts on that
// document.
constexpr const char* kInner = R"HTML(<!DOCTYPE html>
<meta charset="utf-8"><title>inner</title>
<body style="background:#eef">
<p>inner page</p>
<a id="deeper" target="_blank" href="deeper.html">deeper</a>
<a id="inner-pdf" target="_blank" href="inner.pdf">inner pdf</a>
)HTML";

// Helpers in the page: the window's parts, its box, and mouse events at viewport points.
constexpr const char* kTools = R"(
    const modal = () => document.getElementById("external-modal");
    const header = () => modal().firstElementChild;
    const buttons = () => header().lastElementChild.children;
    const frame = () => modal().querySelector("iframe");
    const handles = () => Array.from(modal().children).slice(2);
    const box = () => { const r = modal().getBoundingClientRect();
                        return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)]; };
    const inline = () => { const s = modal().style;
                           return [s.width, s.height, s.top, s.left, s.transform, s.borderRadius]; };
    const mouse = (type, target, x, y) =>
        target.dispatchEvent(new MouseEvent(type, {bubbles: true, cancelable: true, clientX: x, clientY: y}));
    // Until the opening animation and every transition have run their course, however busy
    // the machine is.
    const settle = async () => {
      await new Promise((resolve) => setTimeout(resolve, 50));
      await Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => null)));
      await new Promise((resolve) => requestAnimationFrame(resolve));
    };
)";

// Each test starts from kPage open at /docs/index.html. The relative hrefs in both pages therefore
// resolve under /docs/, where SetUp serves them.
class PageWindow : public PageSite {
protected:
    // A fatal assertion here stops the test body from running. Every test can therefore assume the
    // page is open and the script is installed.
    void SetUp() override
    {
        // These paths match the relative links in kPage and kInner after they resolve against
        // /docs/. A link whose path is not served here would open an unserved address.
        site.serve("/docs/inner.html", HttpResponse::html(kInner));
        site.serve("/docs/second.html", HttpResponse::html("<!DOCTYPE html><p>second page</p>"));
        site.serve("/docs/deeper.html", HttpResponse::html("<!DOCTYPE html><p>deeper page</p>"));
        // Served as a PDF rather than HTML, so the frame test can see that a PDF link is handled
        // differently from a page link (it produces a notice).
        site.serve("/docs/inner.pdf", HttpResponse::pdf("%PDF-1.4 inner"));
        ASSERT_TRUE(open("/docs/index.html", kPage));
    }

    // Prepends kTools so every body can call modal(), box(), mouse() and settle(). The bodies use
    // await and a top-level return, so run must execute them as the body of an async function and
    // return its result as JSON.
    json page(const std::string& body) { return run(std::string(kTools) + body); }

    // Clicking the _blank link lets the page script open the in-page window. settle then waits out
    // its pop-in animation, so the geometry read afterwards is final.
    void open_first() { page("document.getElementById('first').click(); await settle();"); }
};

// Reads each part's inline style attribute, which is compared as an exact string. Any change in
// property order or spacing in the page script fails these checks.
TEST_F(PageWindow, OpensCentredWithItsPartsAndIsReplacedByTheNext)
{
    open_first();
    const json parts = page(R"(
        const overlay = document.getElementById("external-overlay");
        const minIcon = document.getElementById("external-min-icon");
        const style = (node) => node.getAttribute("style");
        return {
            bodyTail: Array.from(document.body.children).slice(-2).map((node) => node.id),
            overlay: style(overlay), modalParent: modal().parentNode.id, modal: style(modal()),
            header: style(header()), title: style(header().firstElementChild),
            titleText: header().firstElementChild.textContent,
            dot: style(header().firstElementChild.firstElementChild),
            group: style(header().lastElementChild),
            buttons: Array.from(buttons(), (b) => [b.title, style(b), b.querySelector("svg").outerHTML]),
            frame: [frame().src, frame().getAttribute("allow"), frame().allowFullscreen, style(frame()),
                    frame().hasAttribute("sandbox")],
            handles: handles().map((h) => [style(h), h.innerHTML]),
            minIcon: [style(minIcon), minIcon.innerHTML, getComputedStyle(minIcon).display],
            styleElements: document.querySelectorAll("#external-iframe-style").length,
            styleParent: document.getElementById("external-iframe-style").parentNode === document.head,
            box: box(), viewport: [innerWidth, innerHeight],
            statuses: window.statuses,
        };)");
    // The restore icon and then the overlay are appended as the last two children of body. The
    // modal itself sits inside the overlay (checked below).
    EXPECT_EQ(parts["bodyTail"], json::array({"external-min-icon", "external-overlay"}));
    EXPECT_EQ(parts["overlay"], "position:fixed;top:0;left:0;width:100%;height:100%;background:rgba(0,0,0,0.5);"
                                "z-index:2147483647;backdrop-filter:blur(3px);");
    EXPECT_EQ(parts["modalParent"], "external-overlay");
    EXPECT_EQ(parts["modal"], "position:fixed;top:50%;left:50%;width:90%;height:90%;transform:translate(-50%, -50%);"
                              "background:#fff;border-radius:8px;box-shadow:0 10px 30px rgba(0,0,0,0.3);display:flex;"
                              "flex-direction:column;overflow:hidden;animation:popIn 0.3s ease;"
                              "transition: width 0.2s, height 0.2s, border-radius 0.2s;");
    EXPECT_EQ(parts["header"], "padding:10px 15px;background:#f8f9fa;border-bottom:1px solid #e9ecef;display:flex;"
                               "justify-content:space-between;align-items:center;user-select:none;cursor:move;");
    EXPECT_EQ(parts["title"], "font-weight:bold;color:#333;font-size:14px;display:flex;align-items:center;gap:10px;"
                              "white-space:nowrap;overflow:hidden;text-overflow:ellipsis;");
    // The leading space is part of textContent. It follows the dot span, which is the title's
    // first child.
    EXPECT_EQ(parts["titleText"], " 新窗口");
    EXPECT_EQ(parts["dot"], "width:8px;height:8px;background:#28a745;border-radius:50%;display:inline-block;");
    EXPECT_EQ(parts["group"], "display:flex;gap:8px;");
    const std::string button_style =
        "background:none;border:none;width:24px;height:24px;border-radius:4px;cursor:pointer;display:flex;"
        "align-items:center;justify-content:center;color:#666;transition:all 0.2s;";
    // The buttons are in order minimise, maximise, close. The other tests rely on this and index
    // them as buttons()[0], [1] and [2].
    EXPECT_EQ(parts["buttons"],
              json::array({{"最小化", button_style,
                            "<svg width=\"12\" height=\"2\" viewBox=\"0 0 12 2\"><rect width=\"12\" height=\"2\" "
                            "fill=\"currentColor\"></rect></svg>"},
                           {"最大化", button_style,
                            "<svg width=\"12\" height=\"12\" viewBox=\"0 0 12 12\" fill=\"none\" "
                            "stroke=\"currentColor\" stroke-width=\"1.5\"><rect x=\"1\" y=\"1\" width=\"10\" "
                            "height=\"10\"></rect></svg>"},
                           {"关闭", button_style,
                            "<svg width=\"12\" height=\"12\" viewBox=\"0 0 12 12\"><path d=\"M1,1 L11,11 M11,1 "
                            "L1,11\" stroke=\"currentColor\" stroke-width=\"1.5\"></path></svg>"}}));
    // The frame has no sandbox attribute and allows fullscreen. The frame test depends on the
    // missing sandbox, since it reaches into frame().contentDocument.
    EXPECT_EQ(parts["frame"],
              json::array({site.url("/docs/inner.html"),
                           "accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture",
                           true, "flex:1;border:none;width:100%;background:#fff;", false}));
    // Handles come after the header and frame, so handles() is [corner, right edge, bottom edge].
    // Only the corner carries an icon, and it stacks one level above the edges (z-index 102
    // against 101).
    EXPECT_EQ(
        parts["handles"],
        json::array({{"position:absolute;bottom:0;right:0;width:20px;height:20px;cursor:se-resize;z-index:102;"
                      "display:flex;align-items:flex-end;justify-content:flex-end;padding:2px;",
                      "<svg width=\"12\" height=\"12\" viewBox=\"0 0 12 12\"><path d=\"M12 12 L4 12 L12 4 Z\" "
                      "fill=\"#ccc\"></path></svg>"},
                     {"position:absolute;top:0;right:0;width:5px;height:100%;cursor:e-resize;z-index:101;", ""},
                     {"position:absolute;bottom:0;left:0;width:100%;height:5px;cursor:s-resize;z-index:101;", ""}}));
    EXPECT_EQ(parts["minIcon"][0],
              "position:fixed;bottom:20px;right:20px;width:50px;height:50px;background:#dc3545;border-radius:50%;"
              "box-shadow:0 4px 12px rgba(0,0,0,0.3);display:none;justify-content:center;align-items:center;"
              "cursor:pointer;z-index:2147483647;transition:transform 0.2s;");
    EXPECT_EQ(parts["minIcon"][1], "<svg width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
                                   "stroke=\"#ffffff\" stroke-width=\"2\"><circle cx=\"12\" cy=\"12\" r=\"10\">"
                                   "</circle><path d=\"M12 8v8M8 12h8\"></path></svg>");
    // The icon's inline display:none holds while the window is shown. Minimising switches it to
    // flex.
    EXPECT_EQ(parts["minIcon"][2], "none");
    // Exactly one style element, placed in head. The replacement check below proves that opening
    // again does not add a second one.
    EXPECT_EQ(parts["styleElements"], 1);
    EXPECT_EQ(parts["styleParent"], true);
    // Centred at 90 % of the viewport.
    const int width = parts["viewport"][0], height = parts["viewport"][1];
    // A 90 % box centred by translate(-50%, -50%) starts at 5 % of the viewport. For a 1280×720
    // viewport that is [64, 36, 1152, 648]. C++ integer division must land on the same values that
    // box() rounds to.
    EXPECT_EQ(parts["box"], json::array({width / 20, height / 20, width * 9 / 10, height * 9 / 10}));
    // The script reports the opened address through the page's updateStatus hook. Exactly one
    // report means one call per opening.
    EXPECT_EQ(parts["statuses"], json::array({"已在模态窗口中打开: " + site.url("/docs/inner.html")}));
    // Waits until the frame has actually loaded inner.html, so the snapshot shows its content and
    // not a blank frame.
    ASSERT_TRUE(wait_in_page("frames[0] && frames[0].document.readyState === 'complete' && "
                             "frames[0].document.body.textContent.includes('inner page')"));
    snapshot("page-window");

    // The edge handles darken under the pointer; the corner one does not.
    EXPECT_EQ(page(R"(
        const rules = Array.from(document.getElementById("external-iframe-style").sheet.cssRules);
        const hover = rules.find((rule) => rule.selectorText && rule.selectorText.includes(":hover"));
        return [rules.some((rule) => rule.name === "popIn"),
                handles().map((h) => h.matches(hover.selectorText.replaceAll(":hover", ""))), hover.style.background];)"),
              json::array({true, json::array({false, true, true}), "rgba(0, 0, 0, 0.1)"}));

    // The next link replaces the window, minimised or not: one window, one restore button,
    // one style element, opened afresh at the centre.
    // The replaced window's document listeners went with it: a drag begun on its title bar
    // moves nothing.
    const json replaced = page(R"(
        const previous = modal(), previousHeader = header();
        buttons()[0].click();
        document.getElementById("second").click();
        await settle();
        mouse("mousedown", previousHeader, 100, 100);
        const pinned = previous.style.left;
        mouse("mousemove", document, 300, 300);
        mouse("mouseup", document, 300, 300);
        return [previous.style.left === pinned, document.querySelectorAll("#external-overlay").length,
                document.querySelectorAll("#external-min-icon").length,
                document.querySelectorAll("#external-iframe-style").length,
                frame().src, getComputedStyle(document.getElementById("external-overlay")).display, box()];)");
    // The old header still got a mousedown, yet its left did not change: the replaced window's
    // document-level move listeners are gone. The overlay shows as block although the previous
    // window had been minimised, so a new opening always un-minimises and re-centres.
    EXPECT_EQ(replaced, json::array({true, 1, 1, 1, site.url("/docs/second.html"), "block",
                                     json::array({width / 20, height / 20, width * 9 / 10, height * 9 / 10})}));
}

// Maximising must save the inline width, height, top, left, transform and border radius, and
// restoring must put back exactly those values.
TEST_F(PageWindow, MaximisesAndRestoresTheInlineValues)
{
    open_first();
    const json centred = page(R"(
        const maxBtn = buttons()[1];
        const before = inline();
        maxBtn.click();
        await settle();
        const maximised = [inline(), box(), maxBtn.title, maxBtn.querySelector("svg").outerHTML];
        maxBtn.click();
        await settle();
        return {before: before, maximised: maximised, after: inline(), box: box(), title: maxBtn.title,
                viewport: [innerWidth, innerHeight]};)");
    const int width = centred["viewport"][0], height = centred["viewport"][1];
    // The initial inline values are the centring ones: percentages plus a translate. Restoring
    // must bring back these strings, not computed pixels.
    EXPECT_EQ(centred["before"], json::array({"90%", "90%", "50%", "50%", "translate(-50%, -50%)", "8px"}));
    // Maximised means a full-viewport box with zero offsets, no transform and square corners. The
    // second button swaps to the restore title and an icon of two overlapping squares.
    EXPECT_EQ(
        centred["maximised"],
        json::array({json::array({"100%", "100%", "0px", "0px", "none", "0px"}), json::array({0, 0, width, height}),
                     "还原",
                     "<svg width=\"12\" height=\"12\" viewBox=\"0 0 12 12\" fill=\"none\" stroke=\"currentColor\" "
                     "stroke-width=\"1.5\"><rect x=\"3\" y=\"1\" width=\"8\" height=\"8\"></rect>"
                     "<polyline points=\"1,3 1,11 9,11\"></polyline></svg>"}));
    EXPECT_EQ(centred["after"], json::array({"90%", "90%", "50%", "50%", "translate(-50%, -50%)", "8px"}));
    EXPECT_EQ(centred["box"], json::array({width / 20, height / 20, width * 9 / 10, height * 9 / 10}));
    // After restoring, the second button's title goes back to its maximise title.
    EXPECT_EQ(centred["title"], "最大化");

    // A dragged and resized window gets its own place and size back.
    const json moved = page(R"(
        const [left, top] = box();
        mouse("mousedown", header(), left + 100, top + 10);
        mouse("mousemove", document, left + 60, top + 30);
        mouse("mouseup", document, left + 60, top + 30);
        mouse("mousedown", handles()[0], 500, 500);
        mouse("mousemove", document, 400, 450);
        mouse("mouseup", document, 400, 450);
        await settle();
        const before = [inline(), box()];
        buttons()[1].click();
        await settle();
        buttons()[1].click();
        await settle();
        return [before, [inline(), box()]];)");
    // Before the second maximise, the window was dragged by (−40, +20) and corner-resized by
    // (−100, −50). Restoring must return both those inline pixel values and the box, not the
    // original centred percentages.
    EXPECT_EQ(moved[1], moved[0]);
}

// A drag follows the pointer's offset from where it was pressed. It starts only on the header
// itself and only when the window is not maximised.
TEST_F(PageWindow, DragsByTheTitleBarOnly)
{
    open_first();
    const json drag = page(R"(
        const start = box();
        const [left, top] = start;
        mouse("mousedown", header(), left + 200, top + 15);
        const pressed = [box(), header().style.cursor, frame().style.pointerEvents];
        mouse("mousemove", document, left + 150, top + 55);
        const moved = box();
        mouse("mouseup", document, left + 150, top + 55);
        const released = [header().style.cursor, frame().style.pointerEvents];
        mouse("mousemove", document, left + 400, top + 300);
        const after = box();
        // Far out of view: no limit.
        mouse("mousedown", header(), 10, 10);
        mouse("mousemove", document, -1000, -1000);
        mouse("mouseup", document, -1000, -1000);
        const outside = box();
        return {start, pressed, moved, released, after, outside, viewport: [innerWidth, innerHeight]};)");
    const auto& start = drag["start"];
    // Pressing alone must not move the box. While dragging, the header shows a grabbing cursor and
    // the frame gets pointer-events none, which keeps the frame from taking the pointer events.
    EXPECT_EQ(drag["pressed"], json::array({start, "grabbing", "none"}));  // no jump
    // Pressed at left+200 and moved to left+150, top+55: the box shifts by (−50, +40) and its size
    // stays the same.
    EXPECT_EQ(drag["moved"], json::array({start[0].get<int>() - 50, start[1].get<int>() + 40, start[2], start[3]}));
    // Releasing restores the move cursor and the frame's pointer events.
    EXPECT_EQ(drag["released"], json::array({"move", "auto"}));
    // After mouseup, a further mousemove has no effect, so the document move listener stops acting
    // on release.
    EXPECT_EQ(drag["after"], drag["moved"]);
    // A second drag from (10, 10) to (−1000, −1000) adds (−1010, −1010) on top of the first move.
    // No clamping keeps the window inside the viewport.
    EXPECT_EQ(drag["outside"],
              json::array({start[0].get<int>() - 50 - 1010, start[1].get<int>() + 40 - 1010, start[2], start[3]}));

    // Neither a press on a title-bar button nor one on a maximised window's title bar drags.
    const json refused = page(R"(
        const before = box();
        const icon = buttons()[0].querySelector("svg");
        mouse("mousedown", icon, before[0] + 5, before[1] + 5);
        mouse("mousemove", document, before[0] + 100, before[1] + 100);
        mouse("mouseup", document, before[0] + 100, before[1] + 100);
        const afterButton = box();
        buttons()[1].click();
        await settle();
        const maximised = box();
        mouse("mousedown", header(), 100, 10);
        mouse("mousemove", document, 300, 200);
        mouse("mouseup", document, 300, 200);
        return [before, afterButton, maximised, box()];)");
    // A press that lands on a button's svg, inside the header, must not start a drag.
    EXPECT_EQ(refused[1], refused[0]);
    // While maximised, the header ignores drags, so the full-viewport box stays put.
    EXPECT_EQ(refused[3], refused[2]);
}

// The window is resized by its right edge, bottom edge and corner. Each size is limited below to
// 300 by 200 pixels, and the top-left corner stays fixed.
TEST_F(PageWindow, ResizesByItsHandlesDownToTheMinimum)
{
    open_first();
    const json resized = page(R"(
        const start = box();
        const [left, top, width, height] = start;
        const right = left + width, bottom = top + height;
        // The first resize of a centred window leaves it where it is.
        mouse("mousedown", handles()[1], right - 2, top + 100);
        const pressed = [box(), document.body.style.cursor, frame().style.pointerEvents];
        mouse("mousemove", document, right + 30, top + 300);
        const wider = box();
        mouse("mouseup", document, right + 30, top + 300);
        const released = [document.body.style.cursor, frame().style.pointerEvents];
        await settle();
        mouse("mousedown", handles()[2], left + 100, bottom - 2);
        mouse("mousemove", document, left + 400, bottom - 52);
        mouse("mouseup", document, left + 400, bottom - 52);
        await settle();
        const shorter = box();
        mouse("mousedown", handles()[0], right, bottom);
        const corner = document.body.style.cursor;
        mouse("mousemove", document, -5000, -5000);
        mouse("mouseup", document, -5000, -5000);
        await settle();
        return {start, pressed, wider, released, shorter, corner, smallest: box(), inline: inline()};)");
    const auto& start = resized["start"];
    const int left = start[0], top = start[1], width = start[2], height = start[3];
    // Pressing the right-edge handle does not move or resize the box. The cursor goes on body, not
    // on the handle, and the frame stops taking pointer events.
    EXPECT_EQ(resized["pressed"], json::array({start, "e-resize", "none"}));
    // On release, body's cursor is set to "default" rather than cleared.
    EXPECT_EQ(resized["released"], json::array({"default", "auto"}));
    // The right edge, pressed at right−2 and released at right+30, adds 32 to the width. The
    // bottom edge, pressed at bottom−2 and released at bottom−52, takes 50 off the height. Left
    // and top stay where the centred window was.
    EXPECT_EQ(resized["shorter"], json::array({left, top, width + 32, height - 50}));
    EXPECT_EQ(resized["corner"], "se-resize");
    // Dragging the corner to (−5000, −5000) stops at the 300×200 minimum. It does not push the
    // origin.
    EXPECT_EQ(resized["smallest"], json::array({left, top, 300, 200}));
    // After a resize, the centring percentages and translate become pixel top/left with transform
    // none, which keeps the box in place. The rounded corners stay at 8px.
    EXPECT_EQ(resized["inline"],
              json::array({"300px", "200px", std::to_string(top) + "px", std::to_string(left) + "px", "none", "8px"}));

    // Resizing a maximised window is allowed; restoring puts back the size from before.
    const json maximised = page(R"(
        const before = inline();
        buttons()[1].click();
        await settle();
        mouse("mousedown", handles()[0], innerWidth, innerHeight);
        mouse("mousemove", document, innerWidth - 100, innerHeight - 100);
        mouse("mouseup", document, innerWidth - 100, innerHeight - 100);
        await settle();
        const during = [box(), buttons()[1].title];
        buttons()[1].click();
        await settle();
        return [before, during, inline(), [innerWidth, innerHeight]];)");
    const int view_width = maximised[3][0], view_height = maximised[3][1];
    // Resizing from a maximised state starts at (0, 0) and the viewport size. The second button
    // keeps its restore title, so the window still counts as maximised.
    EXPECT_EQ(maximised[1], json::array({json::array({0, 0, view_width - 100, view_height - 100}), "还原"}));
    // Restoring after that resize still puts back the inline values saved before maximising, not
    // the resized ones.
    EXPECT_EQ(maximised[2], maximised[0]);
}

// Minimising hides both the overlay and the modal and shows the round icon. Escape or the close
// button removes the window together with that icon.
TEST_F(PageWindow, MinimisesToARoundButtonAndClosesByEscapeOrButton)
{
    open_first();
    const json minimised = page(R"(
        const before = box();
        buttons()[0].click();
        const minIcon = document.getElementById("external-min-icon");
        const r = minIcon.getBoundingClientRect();
        const pageButton = document.getElementById("page-button").getBoundingClientRect();
        const underneath = document.elementFromPoint(pageButton.left + 5, pageButton.top + 5).id;
        return {display: [getComputedStyle(document.getElementById("external-overlay")).display,
                          getComputedStyle(modal()).display, getComputedStyle(minIcon).display],
                icon: [innerWidth - r.right, innerHeight - r.bottom, r.width, r.height], underneath, before};)");
    // The overlay is hidden too, not only the modal. Otherwise it would still cover the page.
    EXPECT_EQ(minimised["display"], json::array({"none", "none", "flex"}));
    // The icon sits 20px from the right and bottom edges and measures 50×50.
    EXPECT_EQ(minimised["icon"], json::array({20, 20, 50, 50}));
    // With the overlay hidden, hit-testing at the page button finds the button itself.
    EXPECT_EQ(minimised["underneath"], "page-button");
    snapshot("page-window-minimised");

    const json restored = page(R"(
        const minIcon = document.getElementById("external-min-icon");
        minIcon.click();
        const shown = [getComputedStyle(document.getElementById("external-overlay")).display,
                       getComputedStyle(modal()).display, getComputedStyle(minIcon).display,
                       [modal().style.animationName, modal().style.animationDuration,
                        modal().style.animationTimingFunction], document.getAnimations().some((a) => a.animationName === "popIn")];
        await settle();
        return [shown, box()];)");
    // Clicking the icon shows the overlay (block) and the modal (flex) and hides the icon. It also
    // sets the popIn animation inline again, and that animation is running right after the click.
    EXPECT_EQ(restored[0], json::array({"block", "flex", "none", json::array({"popIn", "0.3s", "ease"}), true}));
    // Restoring from minimised brings back the same box the window had before.
    EXPECT_EQ(restored[1], minimised["before"]);

    // Escape closes a minimised window with its button; the style element stays.
    const json escaped = page(R"(
        buttons()[0].click();
        document.dispatchEvent(new KeyboardEvent("keydown", {key: "Escape", bubbles: true}));
        return ["external-overlay", "external-min-icon", "external-iframe-style"].map((id) => !!document.getElementById(id));)");
    // Escape works while minimised and removes both the overlay and the icon. The style element in
    // head is left for the next opening.
    EXPECT_EQ(escaped, json::array({false, false, true}));

    // The close button does the same, and takes the window's document listeners along:
    // a drag begun before closing moves nothing afterwards.
    const json closed = page(R"(
        document.getElementById("first").click();
        await settle();
        const closing = modal();
        mouse("mousedown", header(), 200, 40);
        const pinned = closing.style.left;
        buttons()[2].click();
        mouse("mousemove", document, 400, 400);
        return [!!document.getElementById("external-overlay"), !!document.getElementById("external-min-icon"),
                closing.style.left === pinned];)");
    // A header press began a drag just before the close. The later mousemove leaves left
    // unchanged, so closing removed the document move listener.
    EXPECT_EQ(closed, json::array({false, false, true}));
}

// The script also runs inside the window's frame and builds a separate window in that document. A
// PDF link there raises a notice in the frame, not in the outer page.
TEST_F(PageWindow, OpensWindowsAndNoticesWithinItsFrame)
{
    open_first();
    // Waits for the frame document to contain the link before the body reaches into it through
    // contentDocument.
    ASSERT_TRUE(wait_in_page("frames[0] && frames[0].document.getElementById('deeper')"));
    const json inside = page(R"(
        const inner = frame().contentDocument;
        inner.getElementById("deeper").click();
        inner.getElementById("inner-pdf").click();
        await settle();
        const innerModal = inner.getElementById("external-modal");
        return {outer: [document.querySelectorAll("#external-modal").length, frame().src],
                inner: innerModal && innerModal.querySelector("iframe").src,
                innerNotices: inner.querySelectorAll("[id^='toast-']").length,
                outerNotices: document.querySelectorAll("[id^='toast-']").length};)");
    // The outer page still has one window, whose frame still shows inner.html. Links clicked
    // inside the frame do not replace it.
    EXPECT_EQ(inside["outer"], json::array({1, site.url("/docs/inner.html")}));
    EXPECT_EQ(inside["inner"], site.url("/docs/deeper.html"));
    // The PDF link produced one element whose id starts with toast- in the frame document, and
    // none in the outer document.
    EXPECT_EQ(inside["innerNotices"], 1);
    EXPECT_EQ(inside["outerNotices"], 0);
    // An element whose id starts with open-btn- appears later, so this waits for it instead of
    // reading it right away.
    EXPECT_TRUE(wait_in_page("frames[0].document.querySelector(\"[id^='open-btn-']\")"));
    snapshot("page-window-within-frame");
}

// Has no SetUp page, so a test can load a page of its own through the harness.
class PageWindowFallback : public PageSite {};

TEST_F(PageWindowFallback, OpensNativelyWhenThePageHasNoBodyYet)
{
    // The head script calls window.open before body exists, so there is nowhere to attach the
    // overlay yet.
    site.serve("/docs/early.html",
               HttpResponse::html("<!DOCTYPE html><html><head><script>window.early = window.open('later.html', "
                                  "'_blank');</script></head><body><p>early</p></body></html>"));
    // Starts the app on this page directly, in place of the fixture's usual open().
    harness.emplace(AppHarness::Options{.service_address = site.url("/docs/early.html")});
    ASSERT_TRUE(harness->wait_for_url(window(), site.url("/docs/early.html")));
    // Waits for an error line in the console that begins with "API Error: TypeError". The test
    // requires this line whenever the in-page window cannot be built.
    ASSERT_TRUE(harness->wait_until([&] {
        for (const auto& line : harness->console())
            if (line.level == "error" && line.text.starts_with("API Error: TypeError"))
                return true;
        return false;
    })) << "no API Error line";
    // window.early serialises to null and no modal exists: the call fell through and no in-page
    // window was left behind.
    EXPECT_EQ(run("return [window.early, !!document.getElementById('external-modal')];"),
              json::array({nullptr, false}));
}

}  // namespace
