#pragma once
// A main-frame load that fails shows the platform's own error page in its place (the failed
// load's history entry, no entry of its own). Its button loads the address again, and so does
// the window by itself each time the system's network monitor says the network is there again.
// Failed loads inside frames keep the engine's own handling.

#include <webkit2/webkit2.h>

namespace platform {

// Watches `view` for as long as it lives.
void show_load_failures(WebKitWebView* view);

// Loads the view's page again: on the error page, the address that failed, in the error
// page's place in the history; on any other page, the engine's reload.
void load_page_again(WebKitWebView* view);

}  // namespace platform
