#pragma once
// The updater's settings: where to look for updates and the key their signatures must verify
// against.

#include <string>
#include <vector>

#include <windhover/arguments.hpp>
#include <windhover/error.hpp>

namespace windhover::updater {

// {"endpoints": [...], "pubkey": "..."}; no settings at all is the empty set.
struct UpdaterSettings {
    std::vector<std::string> endpoints;  // https URLs only
    std::string pubkey;                  // empty: none
    static constexpr auto fields =
        windhover::fields(defaulted("endpoints", &UpdaterSettings::endpoints),
                          defaulted("pubkey", &UpdaterSettings::pubkey));
};

// Endpoints that are not https, or endpoints without a key to check what they serve, are
// errors: an updater that would install unverified code must stop the launch.
[[nodiscard]] Expected<void> check_settings(const UpdaterSettings& settings);

}  // namespace windhover::updater
