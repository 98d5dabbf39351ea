#pragma once
// Serves the packaged pages on the application's own origin (app://localhost/…).

namespace platform {

class Application;

inline constexpr const char* kAssetScheme = "app";
inline constexpr const char* kAssetOrigin = "app://localhost";

void register_asset_scheme(Application& application);

}  // namespace platform
