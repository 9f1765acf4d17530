#pragma once
// Resolving the capability files against the permission manifests into the constant tables the
// shell's Authority is built from.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace codegen {

struct CapabilityInputs {
    std::vector<std::filesystem::path> capability_files{};
    std::vector<std::filesystem::path> manifest_files{};
    std::string target_platform{};  // "linux" or "windows"
};

// C++ source text, to be placed inside the generated namespace, that defines
//     extern const windhover::CapabilityData capabilities;
// (declared in <windhover/capability_data.hpp>). An unknown manifest, set or permission, or a
// malformed file, is an error naming it.
[[nodiscard]] std::expected<std::string, std::string> emit_capabilities(
    const CapabilityInputs& inputs);

}  // namespace codegen
