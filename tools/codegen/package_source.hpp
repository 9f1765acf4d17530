#pragma once
// The package record: name and version are the configuration's product name and version; the
// "package" section adds the authors, the description and the internal package name.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace codegen {

// The initialiser of a windhover::PackageSource from the whole configuration file. The authors
// are written as a list and joined with ':', so a name holding ':' is an error.
[[nodiscard]] std::expected<std::string, std::string> emit_package_source(
    const nlohmann::json& config);

// The "package" section's keys, every one required, with the value each takes.
struct PackageKey {
    std::string_view key;
    std::string_view value;
};
[[nodiscard]] std::vector<PackageKey> package_keys();

}  // namespace codegen
