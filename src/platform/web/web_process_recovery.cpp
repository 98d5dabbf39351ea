/*
 * Gives a web view one automatic reload after its web process ends unexpectedly, then a hidden
 * notice line that appears on the next end. recover_from_web_process_ends builds the notice, packs
 * it at the start of the given box, and hands a Recovery to the termination handler. The signal's
 * destroy notify frees that Recovery when the handler goes. reloaded_once is never reset, so every
 * end after the first shows the notice instead of reloading. The notice's button hides the line
 * and reloads the view.
 */
#include "platform/web/web_process_recovery.h"

#include <cstdio>
#include <memory>

#include "platform/gobject_ptr.h"
#include "platform/screen_style.h"

namespace platform {
namespace {

constexpr const char* kEndedText = "页面意外停止运行。";

constexpr const char* kNoticeStyle = R"CSS(
#web-process-notice { background-color: #ffc107; color: #212529; padding: 6px 12px; }
#web-process-notice button { background-image: none; box-shadow: none; text-shadow: none; border-radius: 4px;
                             padding: 2px 12px; background-color: #fff; border: none; }
)CSS";

struct Recovery {
    bool reloaded_once = false;
    GObjectPtr<GtkWidget> notice;  // ours, so a closed window leaves no dangling pointer
};

const char* reason_text(WebKitWebProcessTerminationReason reason)
{
    // Every reason other than the memory limit is reported as a crash.
    return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit" : "crashed";
}

void install_style_once()
{
    // The initializer runs only once, so the stylesheet is added to the screen for the first
    // notice alone, however many windows follow.
    static const bool installed = (add_screen_style(kNoticeStyle), true);
    (void)installed;
}

// The hidden line: the text and the button that reloads the view and hides the line again.
GtkWidget* make_notice(WebKitWebView* view)
{
    install_style_once();
    GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
    gtk_widget_set_name(line, kWebProcessNoticeName);
    GtkWidget* text = gtk_label_new(kEndedText);
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    GtkWidget* button = gtk_button_new_with_label(kReloadButtonLabel);
    // Connected with the view as its object, so the handler is dropped when the view goes and
    // never reloads a destroyed view.
    g_signal_connect_object(button, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer view) noexcept {
                                gtk_widget_hide(gtk_widget_get_parent(GTK_WIDGET(button)));
                                webkit_web_view_reload(WEBKIT_WEB_VIEW(view));
                            }),
                            view, GConnectFlags{});
    gtk_box_pack_start(GTK_BOX(line), text, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(line), button, FALSE, FALSE, 0);
    gtk_widget_show_all(line);
    // Shown only once it is needed, and never by a show_all of the window.
    gtk_widget_hide(line);
    gtk_widget_set_no_show_all(line, TRUE);
    return line;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) noexcept
{
    // Ended on purpose by the program itself: nothing to recover.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    auto& recovery = *static_cast<Recovery*>(data);
    // The first unexpected end only reloads. The flag stays set for the view's life, so a second
    // end, even much later, waits for the user.
    if (!recovery.reloaded_once) {
        recovery.reloaded_once = true;
        webkit_web_view_reload(view);
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    std::fprintf(stderr, "web view: the web process of %s %s again; the page waits for the user to reload it\n",
                 uri ? uri : "a page", reason_text(reason));
    // The notice was made with no_show_all, so this explicit show is the only thing that reveals
    // it.
    gtk_widget_show(recovery.notice.get());
}

}  // namespace

void recover_from_web_process_ends(WebKitWebView* view, GtkBox* layout)
{
    auto recovery = std::make_unique<Recovery>();
    // The Recovery holds its own reference beside the box's. The handler can still reach the
    // notice after the box lets it go.
    recovery->notice = GObjectPtr<GtkWidget>::retain(make_notice(view));
    gtk_box_pack_start(layout, recovery->notice.get(), FALSE, FALSE, 0);
    g_signal_connect_data(
        view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), recovery.release(),
        [](gpointer data, GClosure*) { std::unique_ptr<Recovery>{static_cast<Recovery*>(data)}; }, GConnectFlags{});
}

}  // namespace platform
