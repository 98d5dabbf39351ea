#pragma once
// Serves the packaged pages on the application's own origin (app://localhost/…).

#include <string>

#include <webkit2/webkit2.h>

#include "context/app_config.h"
#include "context/app_context.h"

namespace platform {

// The scheme of the application's own origin, the one admission treats as local.
inline std::string asset_scheme()
{
    return std::string(context::kOwnScheme);
}

// Serves the context's assets under its content security policy; `app_context` outlives `web_context`.
void register_asset_scheme(WebKitWebContext* web_context, const context::AppContext& app_context);

}  // namespace platform
