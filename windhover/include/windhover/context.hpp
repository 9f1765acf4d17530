#pragma once
// The application context: everything the shell needs to know about the application, built
// once before the shell starts and only read afterwards (no locks needed).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "windhover/assets.hpp"
#include "windhover/authority.hpp"
#include "windhover/config.hpp"
#include "windhover/icon.hpp"
#include "windhover/package.hpp"

namespace windhover {

struct Context {
    Config config;
    PackageInfo package;
    std::optional<Icon> default_icon;
    AssetTable assets;
    Authority capabilities;
};

// The package record as the build step writes it: the version still as text.
struct PackageSource {
    std::string_view name;
    std::string_view version;
    std::string_view authors;
    std::string_view description;
    std::string_view internal_name;
};

// The constant data the build step generates, from which the context is assembled.
struct ContextSource {
    const Config& config;
    PackageSource package;
    const AssetTableData& assets;
    const CapabilityData& capabilities;
    std::span<const std::uint8_t> icon_png;  // the application icon at the window-icon size
};

// Parses the version, decodes the default window icon (a failure only leaves it absent) and
// builds the access-control tables. An error here is fatal to the launch.
[[nodiscard]] std::expected<Context, std::string> assemble_context(const ContextSource& source);

}  // namespace windhover
