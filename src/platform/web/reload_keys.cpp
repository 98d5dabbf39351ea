#include "platform/web/reload_keys.h"

#include <gtk/gtk.h>

#include "platform/web/load_failure.h"

namespace platform {
namespace {

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) noexcept
{
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (!(key == GDK_KEY_F5 && modifiers == 0) && !(key == GDK_KEY_r && modifiers == GDK_CONTROL_MASK))
        return FALSE;
    load_page_again(WEBKIT_WEB_VIEW(widget));
    return TRUE;
}

}  // namespace

void reload_on_keys(WebKitWebView* view)
{
    // After the web view's own handler: a key reaches this only once the page has let it pass.
    g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
}

}  // namespace platform
