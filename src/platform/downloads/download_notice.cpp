#include "platform/downloads/download_notice.h"

#include <charconv>
#include <memory>

#include "platform/runtime/task_runtime.h"
#include "platform/system/default_app.h"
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
    static const bool installed = [] {
        auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
        gtk_css_provider_load_from_data(provider.get(), kNoticeStyle, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return true;
    }();
    (void)installed;
}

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

void destroy_line(GtkWidget* line)
{
    if (gtk_widget_get_parent(line))
        gtk_widget_destroy(line);
}

GtkWidget* close_button(GtkWidget* line)
{
    GtkWidget* button = gtk_button_new_with_label("关闭");
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "close");
    g_signal_connect_object(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer line) noexcept {
                                destroy_line(GTK_WIDGET(line));
                            }),
                            line, GConnectFlags{});
    return button;
}

GtkWidget* open_button(const std::string& path)
{
    GtkWidget* button = gtk_button_new_with_label("打开文件");
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "open");
    g_signal_connect_data(
        button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) noexcept {
            // Launching may block on the desktop's services; the window must not.
            spawn_task([path = *static_cast<std::string*>(data)] { (void)open_with_default_app(path); });
        }),
        std::make_unique<std::string>(path).release(),
        [](gpointer data, GClosure*) { std::unique_ptr<std::string>{static_cast<std::string*>(data)}; }, GConnectFlags{});
    return button;
}

}  // namespace

GtkWidget* make_notice_area()
{
    install_style_once();
    GtkWidget* area = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    gtk_widget_set_name(area, kNoticeAreaName);
    return area;
}

DownloadNotice::DownloadNotice(GtkWidget* area, std::string_view name) : name_(name)
{
    if (!area)
        return;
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
    gtk_box_pack_start(GTK_BOX(area), line_.get(), FALSE, FALSE, 0);
    gtk_widget_show_all(line_.get());
    gtk_widget_show(area);
}

void DownloadNotice::progress(double fraction, std::uint64_t received_bytes)
{
    if (!bar_)
        return;
    auto* bar = GTK_PROGRESS_BAR(bar_.get());
    const std::string text = size_text(received_bytes);
    gtk_progress_bar_set_text(bar, text.c_str());
    if (fraction < 0)
        gtk_progress_bar_pulse(bar);
    else
        gtk_progress_bar_set_fraction(bar, fraction);
}

void DownloadNotice::succeeded(const std::string& shown, const std::string& path)
{
    show_end("succeeded", "下载成功！", "保存至: " + shown);
    if (!line_)
        return;
    gtk_box_pack_start(GTK_BOX(buttons_.get()), open_button(path), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons_.get()), close_button(line_.get()), FALSE, FALSE, 0);
    gtk_widget_show_all(buttons_.get());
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
    show_end("failed", "下载失败", name_ + ": " + std::string(reason));
    if (!line_)
        return;
    gtk_box_pack_start(GTK_BOX(buttons_.get()), close_button(line_.get()), FALSE, FALSE, 0);
    gtk_widget_show_all(buttons_.get());
}

void DownloadNotice::show_end(const char* state, const char* title, const std::string& detail)
{
    if (!line_)
        return;
    gtk_style_context_add_class(gtk_widget_get_style_context(line_.get()), state);
    gtk_label_set_text(GTK_LABEL(title_.get()), title);
    gtk_label_set_text(GTK_LABEL(detail_.get()), detail.c_str());
    gtk_widget_set_tooltip_text(detail_.get(), detail.c_str());
    gtk_widget_hide(bar_.get());
}

}  // namespace platform
