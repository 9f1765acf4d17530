#pragma once
// Opening below a directory the scope names so that nothing on disk can lead outside it: no
// symbolic link is followed below the base, however the tree changes after the path check.

#include <expected>
#include <string>
#include <string_view>

#include "fd.hpp"

namespace windhover::fs {

// How a path below the base is resolved: by the kernel in one step (openat2, Linux 5.6+), or
// one component at a time where that call is missing.
enum class Resolution { openat2, walk };

// The base directory itself, as the system names it; links in it are the system's own and are
// followed. Errors are errno values throughout.
[[nodiscard]] std::expected<Fd, int> open_base(const std::string& directory);

// Opens `relative` ("" for the base, else "a/b", no "." or ".." parts) below `base` with
// `flags` (O_CLOEXEC is added). A symbolic link anywhere below the base fails with ELOOP; with
// O_PATH | O_NOFOLLOW a link as the last part is opened as the link itself.
[[nodiscard]] std::expected<Fd, int> open_beneath(const Fd& base, std::string_view relative,
                                                  int flags);
[[nodiscard]] std::expected<Fd, int> open_beneath(Resolution how, const Fd& base,
                                                  std::string_view relative, int flags);

// Creates `relative` below `base` one component at a time, each step from the directory the
// step before opened. With `recursive`, missing parents are made too and an existing
// directory is no error.
[[nodiscard]] std::expected<void, int> make_directory_beneath(const Fd& base,
                                                              std::string_view relative,
                                                              bool recursive);
[[nodiscard]] std::expected<void, int> make_directory_beneath(Resolution how, const Fd& base,
                                                              std::string_view relative,
                                                              bool recursive);

}  // namespace windhover::fs
