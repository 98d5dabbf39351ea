#include "util/format.h"

#include "context/app_context.h"
#include "context/default_window_icon_pixels.h"

namespace context {
namespace {

// The scheme and host of the base address: callers there are the application's own pages.
access_control::LocalOrigin local_origin_of(std::string_view base_address)
{
    const auto separator = base_address.find("://");
    if (separator == std::string_view::npos)
        return {};
    const auto authority = base_address.substr(separator + 3);
    return {std::string(base_address.substr(0, separator)),
            std::string(authority.substr(0, authority.find_first_of(":/?#")))};
}

}  // namespace

std::expected<AppContext, std::string> build_app_context(AssetTable table)
{
    AppConfig config = make_app_config();
    auto assets = std::make_unique<EmbeddedAssets>(table);
    auto icon = RgbaImage::borrowed(kDefaultWindowIconPixels, kDefaultWindowIconSide, kDefaultWindowIconSide);

    auto version = parse_semantic_version(std::string(config.version));
    if (!version)
        return std::unexpected(util::format("constant result is an error: the version \"{}\": {}",
                                           config.version, version.error()));
    ProductInfo product{config.product_name, std::move(*version), kProductAuthors, kProductDescription,
                        kProductPackageName};

    access_control::ManifestMap manifests = access_control::make_manifest_map();
    auto resolved = access_control::make_resolved_access();
    if (!resolved)
        return std::unexpected("constant result is an error: " + resolved.error());
    access_control::AccessAuthority authority(std::move(manifests), std::move(*resolved),
                                              local_origin_of(config.base_address));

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
