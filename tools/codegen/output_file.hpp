#pragma once
// Writing the generated file so that an unchanged result leaves the file, and its time stamp,
// alone: what is compiled from it is not rebuilt for nothing.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace codegen {

enum class Written { changed, unchanged };

// Writes `text` to `path` unless the file holds exactly that already. The new text goes to a
// file beside it first and is renamed into place, so a failed build never leaves half a file.
[[nodiscard]] std::expected<Written, std::string> write_if_changed(
    const std::filesystem::path& path, std::string_view text);

}  // namespace codegen
