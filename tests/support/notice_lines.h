#pragma once
// The download notices of a window as a user reads them: each line's state, texts and
// buttons, read from GTK's widget tree.

#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

namespace test_support {

struct NoticeLine {
    GtkWidget* widget = nullptr;
    std::string state;  // running, succeeded, failed
    std::vector<std::string> texts;
    std::vector<GtkWidget*> buttons;

    std::string text() const;  // the texts joined, for failure messages
    GtkWidget* button(std::string_view label) const;
};

// The lines shown (mapped) in `window`, in their order.
std::vector<NoticeLine> notice_lines(GtkWindow* window);

// The notice area of `window`, or null.
GtkWidget* notice_area(GtkWindow* window);

}  // namespace test_support
