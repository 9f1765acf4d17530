#pragma once
// The one generated file: the configuration, the package record, the asset table, the window
// icon and the capability tables as constant data, and build_context() assembling them.

#include <expected>
#include <string>

#include "cli.hpp"

namespace codegen {

// The whole text of the generated file; the same inputs always give the same bytes.
[[nodiscard]] std::expected<std::string, std::string> generate_context_source(
    const Options& options);

// The header declaring that file's build_context(), for the program that calls it.
[[nodiscard]] std::string generate_context_header(const Options& options);

}  // namespace codegen
