#include "util/format.h"

#include "context/app_context.h"
#include "context/default_window_icon_pixels.h"

namespace context {

std::expected<AppContext, std::string> build_app_context(AssetTable table)
{
    AppConfig config = make_app_config();
    auto assets = std::make_unique<EmbeddedAssets>(table);
    auto icon = RgbaImage::borrowed(kDefaultWindowIconPixels, kDefaultWindowIconSide, kDefaultWindowIconSide);

    auto version = parse_semantic_version(std::string(config.version));
    if (!version)
        return std::unexpected(
            util::format("constant result is an error: the version \"{}\": {}", config.version, version.error()));
    ProductInfo product{config.product_name, std::move(*version), kProductAuthors, kProductDescription,
                        kProductPackageName};

    access_control::ManifestMap manifests = access_control::make_manifest_map();
    auto resolved = access_control::make_resolved_access();
    if (!resolved)
        return std::unexpected("constant result is an error: " + resolved.error());
    // Callers at the application's own origin are its own pages. The build takes no web
    // address for the start pages, so that origin is also where the base address points.
    access_control::AccessAuthority authority(std::move(manifests), std::move(*resolved),
                                              {std::string(kOwnScheme), std::string(kOwnHost)});

    // The page API switch decides whether web views get __HOST__ at all.
    std::optional<GlobalPageScripts> scripts;
    if (config.global_page_api)
        scripts = global_page_scripts();

    return AppContext{
        .config = std::move(config),
        .assets = std::move(assets),
        .default_window_icon = std::move(icon),
        .application_icon = std::nullopt,
        .product = std::move(product),
        .access_authority = std::move(authority),
        .global_page_scripts = scripts,
    };
}

std::expected<AppContext, std::string> context_thread_task(AssetTable assets)
{
    return build_app_context(assets);
}

}  // namespace context
