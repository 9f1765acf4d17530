#pragma once
// Turning capabilities into the tables the shell's Authority is built from. Pure: the same
// inputs give the same tables, and nothing here writes C++ (that is the emitter's part).

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "capabilities.hpp"
#include "capability_model.hpp"

namespace codegen {

// Each capability's references are expanded depth first, in order; permissions restricted to
// other platforms drop out; every remaining permission appends one grant per command it allows
// (or denies), and one that names no command appends its scope entries to its service's global
// scope. Nothing is merged. A permission that names commands and carries scope entries as well
// gets a command scope of its own, keyed from its grants. A capability restricted to other
// platforms grants nothing.
[[nodiscard]] std::expected<ResolvedCapabilities, std::string> resolve(
    Catalogue catalogue, const std::vector<Capability>& capabilities,
    std::string_view target_platform);

// Reads the files named by `inputs`, then resolves them.
[[nodiscard]] std::expected<ResolvedCapabilities, std::string> resolve_files(
    const CapabilityInputs& inputs);

}  // namespace codegen
