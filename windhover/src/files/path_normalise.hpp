#pragma once
// Turning a path as page script wrote it into the one absolute spelling the scope is matched
// against, so that "$APPDATA/a/../b", "$APPDATA//b/" and "$APPDATA/./b" are all the same path.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <windhover/scoped_files.hpp>

#include "windhover/error.hpp"

namespace windhover::files {

// Longer than any path the system would open; a longer one is only ever an attack or a mistake.
inline constexpr std::size_t max_path_length = 4096;

struct PathError {
    enum class Kind {
        refused,     // the path itself is not acceptable: answered as a forbidden path
        unresolved,  // its base directory is not known on this machine
    };
    Kind kind;
    std::string detail;
    // A refusal whose reason the answer gives after the path: one a page may run into with a
    // path of its own making, not a probe of the scope.
    bool told = false;
};

// Resolves "." and ".." lexically, folds repeated separators and drops a trailing one.
// `absolute` must start with '/'; ".." at the root stays at the root.
[[nodiscard]] std::string normalise_absolute(std::string_view absolute);

// The normal absolute form of `given`: either absolute already, or starting with a
// base-directory variable ("$APPDATA/notes.txt"). A relative path without a variable, an
// unknown variable, a NUL byte or an over-long path is refused.
[[nodiscard]] std::expected<std::string, PathError> absolute_path(std::string_view given,
                                                                  const DirectoryLookup& lookup);

// The normal form of the directory a variable names, or nothing when the lookup fails or
// answers a relative path.
[[nodiscard]] Expected<std::string> resolve_directory(BaseDirectory which,
                                                      const DirectoryLookup& lookup);

}  // namespace windhover::files
