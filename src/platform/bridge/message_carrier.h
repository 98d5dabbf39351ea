#pragma once
// The message carrier: a page call posted by a document through the bridge's side in the
// web process, with the origin the engine gave that document, answered by a reply.

#include <glib.h>
#include <webkit2/webkit2.h>

namespace platform {

// The web view's "user-message-received" handler; `host` is the bridge's host it was connected
// with. Takes only the bridge's own messages.
gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer host) noexcept;

}  // namespace platform
