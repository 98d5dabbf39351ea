/*
 * Parses the CSS into a new provider and attaches it to the default screen at application
 * priority, with parse errors unreported; the screen holds its own reference, so the local one may
 * drop at return.
 */
#include "platform/screen_style.h"

#include <gtk/gtk.h>

#include "platform/gobject_ptr.h"

namespace platform {

void add_screen_style(const char* css)
{
    auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace platform
