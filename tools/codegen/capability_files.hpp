#pragma once
// Reading the permission manifests and the capability files. Both are strict: an unknown key or
// a value of the wrong type is an error naming the file and the key.

#include <expected>
#include <filesystem>
#include <string>

#include "capability_model.hpp"

namespace codegen {

// A manifest lists its service's commands; for each command c it gets the pair "allow-" + c'
// and "deny-" + c' (c' is c with '-' for '_'). Its explicit permissions add to these, or replace
// one of the pair where a permission allows more than its own command.
[[nodiscard]] std::expected<Manifest, std::string> load_manifest(const std::filesystem::path& file);

[[nodiscard]] std::expected<Capability, std::string> load_capability(
    const std::filesystem::path& file);

}  // namespace codegen
