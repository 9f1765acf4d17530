#pragma once
// The updater's settings: where to look for updates and the key their signatures must verify
// against.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace windhover::updater {

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // https URLs only
    std::optional<std::string> pubkey;
};

// Reads {"endpoints": [...], "pubkey": "..."}; no settings at all is the empty set. Endpoints
// that are not https, or endpoints without a key to check what they serve, are errors: an
// updater that would install unverified code must stop the launch.
[[nodiscard]] std::expected<UpdaterSettings, std::string> read_settings(
    const std::optional<nlohmann::json>& settings);

}  // namespace windhover::updater
