#include "windhover/context.hpp"

#include "platform/platform.hpp"

namespace windhover {

std::expected<Context, std::string> assemble_context(const ContextSource& source) {
    auto version = parse_semver(source.package.version);
    if (!version) return std::unexpected("the package version: " + version.error().message);

    auto default_icon = Platform::load_default_icon(source.icon_png);

    auto capabilities = Authority::build(source.capabilities);
    if (!capabilities)
        return std::unexpected("the capability set: " + capabilities.error().message);

    return Context{
        .config = source.config,
        .package = {.name = source.package.name,
                    .version = std::move(*version),
                    .authors = source.package.authors,
                    .description = source.package.description,
                    .internal_name = source.package.internal_name},
        .default_icon = std::move(default_icon),
        .assets = AssetTable(source.assets),
        .capabilities = std::move(*capabilities),
    };
}

}  // namespace windhover
