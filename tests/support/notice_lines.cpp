/*
 * Reads download notices by walking a GTK window's whole widget tree and picking widgets by widget
 * name. Each mapped "download-notice" widget becomes a line whose state comes from its style
 * classes, with the visible buttons and labels under it.
 */
#include "support/notice_lines.h"

namespace test_support {
namespace {

// Every widget at or under `widget`, internal children included.
void collect(GtkWidget* widget, std::vector<GtkWidget*>& all)
{
    // A parent comes before its children, so the results keep the tree's order from top to bottom.
    all.push_back(widget);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer into) { collect(child, *static_cast<std::vector<GtkWidget*>*>(into)); },
            &all);
}

std::vector<GtkWidget*> named(GtkWindow* window, std::string_view name)
{
    std::vector<GtkWidget*> all;
    collect(GTK_WIDGET(window), all);
    std::erase_if(all, [&](GtkWidget* widget) { return name != gtk_widget_get_name(widget); });
    return all;
}

}  // namespace

std::string NoticeLine::text() const
{
    std::string joined;
    for (const auto& text : texts)
        joined += (joined.empty() ? "" : " | ") + text;
    return joined;
}

GtkWidget* NoticeLine::button(std::string_view label) const
{
    for (GtkWidget* button : buttons)
        if (label == gtk_button_get_label(GTK_BUTTON(button)))
            return button;
    return nullptr;
}

std::vector<NoticeLine> notice_lines(GtkWindow* window)
{
    std::vector<NoticeLine> lines;
    for (GtkWidget* widget : named(window, "download-notice")) {
        if (!gtk_widget_get_mapped(widget))
            continue;
        NoticeLine line;
        line.widget = widget;
        GtkStyleContext* style = gtk_widget_get_style_context(widget);
        // A widget with both classes counts as succeeded, and one with neither counts as running.
        line.state = gtk_style_context_has_class(style, "succeeded") ? "succeeded"
                     : gtk_style_context_has_class(style, "failed")  ? "failed"
                                                                     : "running";
        std::vector<GtkWidget*> parts;
        collect(widget, parts);
        for (GtkWidget* part : parts) {
            if (!gtk_widget_get_visible(part))
                continue;
            // A label whose parent is a button is left out of texts, so a button's caption is not
            // read a second time as notice text.
            if (GTK_IS_BUTTON(part))
                line.buttons.push_back(part);
            else if (GTK_IS_LABEL(part) && !GTK_IS_BUTTON(gtk_widget_get_parent(part)))
                line.texts.emplace_back(gtk_label_get_text(GTK_LABEL(part)));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

GtkWidget* notice_area(GtkWindow* window)
{
    const auto areas = named(window, "download-notices");
    return areas.empty() ? nullptr : areas.front();
}

}  // namespace test_support
