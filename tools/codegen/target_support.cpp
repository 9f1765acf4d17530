#include "target_support.hpp"

#include <algorithm>
#include <array>

namespace codegen {
namespace {

struct NamedTarget {
    Target target;
    std::string_view name;
};
constexpr NamedTarget targets[] = {{Target::gtk_linux, "linux"}, {Target::win32, "windows"}};

struct NamedFeature {
    Feature feature;
    std::string_view name;
};
constexpr NamedFeature features[] = {
    {Feature::menus, "menus"},
    {Feature::displays, "displays"},
    {Feature::pointer, "the pointer position"},
    {Feature::image_decoding, "image decoding"},
    {Feature::developer_tools, "developer tools"},
};

// Menus are built as models anywhere; only showing one needs the platform.
constexpr FeatureNeed needs[] = {
    {"plugin:menu|popup", Feature::menus},
    {"plugin:menu|set_as_app_menu", Feature::menus},
    {"plugin:menu|set_as_window_menu", Feature::menus},
    {"plugin:window|current_monitor", Feature::displays},
    {"plugin:window|primary_monitor", Feature::displays},
    {"plugin:window|monitor_from_point", Feature::displays},
    {"plugin:window|available_monitors", Feature::displays},
    {"plugin:window|cursor_position", Feature::pointer},
    {"plugin:image|from_bytes", Feature::image_decoding},
    {"plugin:image|from_path", Feature::image_decoding},
    {"plugin:webview|internal_toggle_devtools", Feature::developer_tools},
};

// Linux: GTK menus, GDK displays and seat, gdk-pixbuf, the web engine's inspector. Windows:
// Win32 menus, the monitor API, WIC, the web-view runtime's developer tools.
constexpr std::array every_feature = {Feature::menus, Feature::displays, Feature::pointer,
                                      Feature::image_decoding, Feature::developer_tools};

}  // namespace

std::optional<Target> target_named(std::string_view name) {
    const auto it = std::ranges::find(targets, name, &NamedTarget::name);
    if (it == std::end(targets)) return std::nullopt;
    return it->target;
}

std::string_view target_name(Target target) {
    return std::ranges::find(targets, target, &NamedTarget::target)->name;
}

std::string_view feature_name(Feature feature) {
    return std::ranges::find(features, feature, &NamedFeature::feature)->name;
}

std::span<const FeatureNeed> feature_needs() {
    return needs;
}

std::span<const Feature> target_features(Target target) {
    switch (target) {
        case Target::gtk_linux:
        case Target::win32:
            return every_feature;
    }
    return {};
}

std::expected<void, std::string> check_granted_commands(Target target,
                                                        std::span<const Feature> served,
                                                        std::span<const std::string> granted) {
    for (const auto& command : granted) {
        const auto need = std::ranges::find(needs, command, &FeatureNeed::command);
        if (need == std::end(needs) || std::ranges::find(served, need->feature) != served.end())
            continue;
        return std::unexpected("\"" + command + "\" is granted, but the " +
                               std::string(target_name(target)) + " platform has no " +
                               std::string(feature_name(need->feature)) +
                               ": grant it for another target or drop it from the capability");
    }
    return {};
}

}  // namespace codegen
