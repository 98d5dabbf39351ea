#pragma once
// F5 and Ctrl+R reload the window's page (on the error page: the address that failed), as
// browsers do, unless the page takes the key for itself.

#include <webkit2/webkit2.h>

namespace platform {

void reload_on_keys(WebKitWebView* view);

}  // namespace platform
