/*
 * Builds the strip of download notices under a window and drives each notice line through its
 * states. make_notice_area makes a scrolled box of lines that hides itself when its last line is
 * removed. Each DownloadNotice packs one line into it: title, name, progress bar and a box of
 * buttons. progress updates the bar; succeeded or failed ends the line by recolouring it through a
 * style class, hiding the bar and adding buttons. A succeeded line also removes itself after a
 * timeout, and its open button launches the file on a worker and shows any refusal back on the
 * main thread.
 */
#include "platform/downloads/download_notice.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "platform/runtime/main_loop.h"
#include "platform/runtime/task_runtime.h"
#include "platform/screen_style.h"
#include "platform/system/open_download.h"
#include "util/format.h"

namespace platform {
namespace {

// The colours of the page's own PDF notice, so both kinds of download look alike.
constexpr const char* kNoticeStyle = R"CSS(
#download-notice { background-color: #17a2b8; color: #fff; padding: 8px 12px; }
#download-notice.succeeded { background-color: #28a745; }
#download-notice.failed { background-color: #dc3545; }
#download-notice > label, #download-notice progressbar text { color: #fff; }
#download-notice .title { font-weight: bold; }
#download-notice button { background-image: none; box-shadow: none; text-shadow: none; border-radius: 4px;
                          padding: 2px 12px; }
#download-notice button.open { background-color: #fff; border: none; }
#download-notice button.open label { color: #28a745; font-weight: bold; }
#download-notice button.close { background-color: transparent; border: 1px solid rgba(255, 255, 255, 0.5); }
#download-notice button.close label { color: #fff; }
)CSS";

void install_style_once()
{
    // A function-local static adds the style once per process, when the first area is made,
    // however many areas follow.
    static const bool installed = (add_screen_style(kNoticeStyle), true);
    (void)installed;
}

// Takes a new reference, so the holder keeps the widget alive after its container lets it go.
GObjectPtr<GtkWidget> retained(GtkWidget* widget)
{
    return GObjectPtr<GtkWidget>::retain(widget);
}

std::string size_text(std::uint64_t bytes)
{
    if (bytes < 1024)
        return util::format("{} B", bytes);
    const bool megabytes = bytes >= 1024 * 1024;
    const double value = static_cast<double>(bytes) / (megabytes ? 1024.0 * 1024.0 : 1024.0);
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    return std::string(buffer, end) + (megabytes ? " MB" : " KB");
}

// A line already taken out of its box, by its close button or its timeout, is not destroyed again.
void destroy_line(GtkWidget* line)
{
    if (gtk_widget_get_parent(line))
        gtk_widget_destroy(line);
}

GtkWidget* close_button(GtkWidget* line)
{
    GtkWidget* button = gtk_button_new_with_label("关闭");
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "close");
    // g_signal_connect_object disconnects the handler once the line is finalized.
    g_signal_connect_object(button, "clicked",
                            G_CALLBACK(+[](GtkButton*, gpointer line) noexcept { destroy_line(GTK_WIDGET(line)); }),
                            line, GConnectFlags{});
    return button;
}

// What the open button knows: the file, and the line's label that says why it was refused.
struct OpenRequest {
    std::string path;
    FileIdentity saved;
    GObjectPtr<GtkWidget> detail;
};

// On the main thread: the refusal takes the place of the path, and the button goes.
void show_refusal(GtkWidget* detail, GtkWidget* button, const std::string& text)
{
    // The tooltip carries the whole text, because the label is ellipsized in the middle.
    gtk_label_set_text(GTK_LABEL(detail), text.c_str());
    gtk_widget_set_tooltip_text(detail, text.c_str());
    // The button may already be gone with its line, so it is destroyed only while it is still
    // packed.
    if (gtk_widget_get_parent(button))
        gtk_widget_destroy(button);
}

void open_clicked(GtkButton* button, gpointer data) noexcept
{
    try {
        // Launching may block on the desktop's services; the window must not. The widgets
        // travel to the worker and back to the main thread, where their references end.
        spawn_task([request = *static_cast<const OpenRequest*>(data), button = retained(GTK_WIDGET(button))]() mutable {
            auto opened = open_downloaded_file(request.path, request.saved);
            // Only a failure marked refused is shown; success and other failures leave the line as
            // it is.
            std::string refusal = !opened && opened.error().refused ? std::move(opened.error().text) : std::string();
            // The widget references move into this task, so they are released on the main thread
            // and not in the worker.
            run_on_main([detail = std::move(request.detail), button = std::move(button), refusal = std::move(refusal)] {
                if (!refusal.empty())
                    show_refusal(detail.get(), button.get(), refusal);
            });
        });
    } catch (...) {
        // Out of memory: the click does nothing.
    }
}

GtkWidget* open_button(const std::string& path, const FileIdentity& saved, GtkWidget* detail)
{
    GtkWidget* button = gtk_button_new_with_label("打开文件");
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "open");
    // The connection owns the OpenRequest: it is released into the connection here and deleted by
    // the destroy notify when the connection goes.
    g_signal_connect_data(
        button, "clicked", G_CALLBACK(open_clicked),
        std::make_unique<OpenRequest>(OpenRequest{path, saved, retained(detail)}).release(),
        [](gpointer data, GClosure*) { std::unique_ptr<OpenRequest>{static_cast<OpenRequest*>(data)}; },
        GConnectFlags{});
    return button;
}

// The area's widgets: the scrolled window the window packs, and the box of lines in it.
GtkWidget* lines_of(GtkWidget* area)
{
    // make_notice_area stored the box under "lines".
    return GTK_WIDGET(g_object_get_data(G_OBJECT(area), "lines"));
}

// Keeps the area at most kNoticeLinesShown lines high, measured by its tallest line so far.
void bound_height(GtkWidget* line)
{
    // A line with no scrolled window above it leaves the bound as it was.
    GtkWidget* area = gtk_widget_get_ancestor(line, GTK_TYPE_SCROLLED_WINDOW);
    if (!area)
        return;
    int natural = 0;
    gtk_widget_get_preferred_height(line, nullptr, &natural);
    // The tallest height seen is kept on the area itself, so the bound only ever grows.
    const int tallest = std::max(natural, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(area), "tallest-line")));
    g_object_set_data(G_OBJECT(area), "tallest-line", GINT_TO_POINTER(tallest));
    const int spacing = gtk_box_get_spacing(GTK_BOX(lines_of(area)));
    // If kNoticeLinesShown were 3, a tallest line of 30 with spacing 1 would give 3*30 + 2*1 = 92
    // pixels.
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(area),
                                               kNoticeLinesShown * tallest + (kNoticeLinesShown - 1) * spacing);
}

}  // namespace

GtkWidget* make_notice_area()
{
    install_style_once();
    GtkWidget* area = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_name(area, kNoticeAreaName);
    // The area never scrolls sideways; a vertical scrollbar appears only once the lines pass the
    // bound.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(area), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    // As tall as its lines, up to the bound; never more, so the window never grows for it.
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(area), TRUE);
    // Lines are 1 pixel apart, the spacing that bound_height adds between them.
    GtkWidget* lines = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    gtk_container_add(GTK_CONTAINER(area), lines);
    g_object_set_data(G_OBJECT(area), "lines", lines);
    // Out of sight once its last line is gone.
    g_signal_connect_object(lines, "remove", G_CALLBACK(+[](GtkContainer* lines, GtkWidget*, gpointer area) noexcept {
                                GList* left = gtk_container_get_children(lines);
                                if (!left)
                                    gtk_widget_hide(GTK_WIDGET(area));
                                g_list_free(left);
                            }),
                            area, GConnectFlags{});
    // Shown here, because show_all calls stop at the area and never reach this box.
    gtk_widget_show(lines);
    // With no_show_all set, the window's show_all leaves the area hidden until a notice shows it.
    gtk_widget_set_no_show_all(area, TRUE);
    return area;
}

DownloadNotice::DownloadNotice(GtkWidget* area, std::string_view name) : name_(name)
{
    // A null area gives a notice with no widgets; each later method checks line_ or bar_ and then
    // does nothing.
    if (!area)
        return;
    // Each widget is retained, so the notice's own references keep it alive after the line is
    // destroyed by its close button or its timeout.
    line_ = retained(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10));
    gtk_widget_set_name(line_.get(), kNoticeName);
    title_ = retained(gtk_label_new("正在下载"));
    gtk_style_context_add_class(gtk_widget_get_style_context(title_.get()), "title");
    detail_ = retained(gtk_label_new(name_.c_str()));
    gtk_label_set_ellipsize(GTK_LABEL(detail_.get()), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(detail_.get()), 0);
    bar_ = retained(gtk_progress_bar_new());
    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(bar_.get()), TRUE);
    gtk_widget_set_valign(bar_.get(), GTK_ALIGN_CENTER);
    buttons_ = retained(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10));

    gtk_box_pack_start(GTK_BOX(line_.get()), title_.get(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(line_.get()), detail_.get(), TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(line_.get()), bar_.get(), FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(line_.get()), buttons_.get(), FALSE, FALSE, 0);
    // pack_start puts the new line below the earlier ones.
    gtk_box_pack_start(GTK_BOX(lines_of(area)), line_.get(), FALSE, FALSE, 0);
    gtk_widget_show_all(line_.get());
    // The area is shown directly, because no_show_all keeps show_all from doing it.
    gtk_widget_show(area);
    // Measured once the line is packed and shown, so its height counts toward the bound.
    bound_height(line_.get());
}

void DownloadNotice::progress(double fraction, std::uint64_t received_bytes)
{
    if (!bar_)
        return;
    auto* bar = GTK_PROGRESS_BAR(bar_.get());
    // The bar's text shows the bytes received so far, such as "1.5 KB", whatever the fraction.
    const std::string text = size_text(received_bytes);
    gtk_progress_bar_set_text(bar, text.c_str());
    // A negative fraction makes the bar pulse instead of filling.
    if (fraction < 0)
        gtk_progress_bar_pulse(bar);
    else
        gtk_progress_bar_set_fraction(bar, fraction);
}

void DownloadNotice::succeeded(const std::string& shown, const std::string& path, const FileIdentity& saved)
{
    // show_end runs first; it and the buttons below do nothing when the notice has no widgets.
    show_end("succeeded", "下载成功！", "保存至: " + shown);
    if (!line_)
        return;
    gtk_box_pack_start(GTK_BOX(buttons_.get()), open_button(path, saved, detail_.get()), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons_.get()), close_button(line_.get()), FALSE, FALSE, 0);
    gtk_widget_show_all(buttons_.get());
    bound_height(line_.get());
    // The timeout holds its own reference to the line, which g_object_unref releases when the
    // source is removed; destroy_line then skips a line that was already closed.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kSucceededNoticeMilliseconds,
        [](gpointer line) noexcept -> gboolean {
            destroy_line(GTK_WIDGET(line));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(line_.get()), g_object_unref);
}

void DownloadNotice::failed(std::string_view reason)
{
    // Unlike success, the detail keeps the download's name, and no timeout is set, so a failed
    // line stays until it is closed.
    show_end("failed", "下载失败", name_ + ": " + std::string(reason));
    if (!line_)
        return;
    gtk_box_pack_start(GTK_BOX(buttons_.get()), close_button(line_.get()), FALSE, FALSE, 0);
    gtk_widget_show_all(buttons_.get());
    bound_height(line_.get());
}

void DownloadNotice::show_end(const char* state, const char* title, const std::string& detail)
{
    if (!line_)
        return;
    // The state class chooses the green or the red background from kNoticeStyle.
    gtk_style_context_add_class(gtk_widget_get_style_context(line_.get()), state);
    gtk_label_set_text(GTK_LABEL(title_.get()), title);
    gtk_label_set_text(GTK_LABEL(detail_.get()), detail.c_str());
    gtk_widget_set_tooltip_text(detail_.get(), detail.c_str());
    // The bar is hidden, not removed, so bar_ still holds it for a later progress call.
    gtk_widget_hide(bar_.get());
}

}  // namespace platform
