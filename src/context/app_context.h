#pragma once
// Everything the platform's run step needs that the program fixes at build time.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/access_authority.h"
#include "context/app_config.h"
#include "context/asset_table.h"
#include "context/global_page_scripts.h"
#include "context/product_info.h"
#include "context/rgba_image.h"

namespace context {

struct AppContext {
    AppConfig config;
    std::unique_ptr<Assets> assets;
    std::optional<RgbaImage> default_window_icon;
    std::optional<std::vector<std::uint8_t>> application_icon;
    ProductInfo product;
    access_control::AccessAuthority access_authority;
    std::optional<GlobalPageScripts> global_page_scripts;
};

// Builds the context, value after value; fails only when a constant does not parse,
// with a report that names the constant and its parse error.
std::expected<AppContext, std::string> build_app_context(AssetTable assets);

// The job of the context thread.
std::expected<AppContext, std::string> context_thread_task(AssetTable assets);

}  // namespace context
