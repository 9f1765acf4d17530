#pragma once
// Where an app's web-process extension is: each app carries its own, installed below the prefix
// beside the executable's folder as `<exe dir>/../lib/<product name>/web-extensions/`, so that
// apps on the shell installed side by side each find theirs; or, in a build tree,
// `web-extensions/` beside the executable.

#include <expected>
#include <filesystem>
#include <string>

namespace windhover::gtk {

inline constexpr std::string_view web_extension_file = "libwindhover_web_extension.so";

// The folder, once it is checked: it holds the extension, the extension loads and was built with
// this shell, and neither the folder nor the file can be changed by another user (the web
// process runs whatever is there).
[[nodiscard]] std::expected<std::filesystem::path, std::string> web_extension_folder(
    std::string_view product);

// The same checks for a given folder.
[[nodiscard]] std::expected<void, std::string> check_web_extension_folder(
    const std::filesystem::path& folder);

}  // namespace windhover::gtk
