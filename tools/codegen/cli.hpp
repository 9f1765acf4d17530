#pragma once
// The build step's command line; `usage()` is what `--help` prints.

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
    std::filesystem::path window_icon{};  // empty: the app has no window icon of its own
    std::filesystem::path frontend{};     // empty: the configuration's build.frontendDist
    std::string target{};                 // "linux" or "windows"
    std::string name_space{};             // where build_context() is defined, e.g. "a::b"
    std::filesystem::path output{};
    std::filesystem::path header{};  // empty: no header declaring build_context() is written
    bool help = false;
    bool config_keys = false;  // print the reference of the configuration's keys instead
};

// `arguments` without the program name. `--config`, `--target`, `--namespace` and `--output` are
// required unless `--help` or `--config-keys` is given; the list options may be empty (they take
// every argument up to the next option).
[[nodiscard]] std::expected<Options, std::string> parse_arguments(
    std::span<const std::string_view> arguments);

// Every option with what it takes and what it does, one option a line.
[[nodiscard]] std::string usage();

}  // namespace codegen
