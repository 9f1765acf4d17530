#pragma once
// How the system spells absolute paths, and the one spelling the scope is matched in: '/'
// between parts, starting with '/'. A Windows path "C:\Users\me" is "/C:/Users/me" there: '\'
// and '/' both separate parts, and the drive letter is written in capitals.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/path_style.hpp"
#include "platform/file_system.hpp"

namespace windhover::files {

// `text` with every separator the style knows written '/'.
[[nodiscard]] std::string with_forward_separators(std::string_view text, PathStyle style);

// The scope's spelling of `text` (separators already forward) when it is an absolute path of
// the style, or nothing: a relative path, and on Windows also a path relative to the current
// drive ("/x"), to a drive's current folder ("C:x"), or naming no drive at all ("//server/x").
[[nodiscard]] std::optional<std::string> absolute_spelling(std::string_view text, PathStyle style);

// Windows names are the same in any mix of upper and lower case; Linux ones are not.
[[nodiscard]] constexpr bool case_insensitive(PathStyle style) {
    return style == PathStyle::windows;
}

// The system's own path for one in the scope's spelling (normal and absolute), to open it.
[[nodiscard]] std::filesystem::path native_path(std::string_view scope_spelling,
                                                PathStyle style = system_path_style);

// A path the system gave (a base directory) in the scope's spelling, not yet normalised, or
// nothing when it is not absolute.
[[nodiscard]] std::optional<std::string> scope_spelling(const std::filesystem::path& native,
                                                        PathStyle style = system_path_style);

}  // namespace windhover::files
