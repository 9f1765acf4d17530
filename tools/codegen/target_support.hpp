#pragma once
// What each target's platform serves beyond what every platform must have: the features some
// commands need. A command the capability set grants that needs a feature the target lacks stops
// that target's build, naming the command, instead of failing later in a user's hands.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace codegen {

// Named for the platform layer each builds on: `linux` itself is a predefined macro under GNU
// extensions, which a user's project may well have on.
enum class Target { gtk_linux, win32 };

[[nodiscard]] std::optional<Target> target_named(std::string_view name);
[[nodiscard]] std::string_view target_name(Target target);

enum class Feature { menus, displays, pointer, image_decoding, developer_tools };

[[nodiscard]] std::string_view feature_name(Feature feature);

// A granted command that needs a platform feature, by its full name.
struct FeatureNeed {
    std::string_view command;
    Feature feature;
};

// The commands that need a feature; every other command runs on what every platform has.
[[nodiscard]] std::span<const FeatureNeed> feature_needs();

// The features `target`'s platform serves.
[[nodiscard]] std::span<const Feature> target_features(Target target);

// Nothing when `features` serve every command of `granted` (full names); else the first command
// that needs a missing feature, named with the feature and the target.
[[nodiscard]] std::expected<void, std::string> check_granted_commands(
    Target target, std::span<const Feature> features, std::span<const std::string> granted);

}  // namespace codegen
