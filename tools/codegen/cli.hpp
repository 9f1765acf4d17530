#pragma once
// The build step's command line:
//   windhover-codegen --config <file> --capabilities <files...> --manifests <files...>
//                     --window-icon <png> --target linux|windows --namespace <ns> --output <file>

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace codegen {

struct Options {
    std::filesystem::path config{};
    std::vector<std::filesystem::path> capabilities{};
    std::vector<std::filesystem::path> manifests{};
    std::filesystem::path window_icon{};
    std::string target{};      // "linux" or "windows"
    std::string name_space{};  // where build_context() is defined, e.g. "kestrava" or "a::b"
    std::filesystem::path output{};
};

// `arguments` without the program name. Every single-valued option is required; the list
// options may be empty (they take every argument up to the next option).
[[nodiscard]] std::expected<Options, std::string> parse_arguments(
    std::span<const std::string_view> arguments);

}  // namespace codegen
