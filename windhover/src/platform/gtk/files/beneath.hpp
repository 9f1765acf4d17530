#pragma once
// Opening below a directory the scope names, the Linux way: descriptor-relative opens that
// follow no symbolic link below the base. Errors are errno values throughout.

#include <expected>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"

namespace windhover::files {

// How a path below the base is resolved: by the kernel in one step (openat2, Linux 5.6+), or
// one component at a time where that call is missing.
enum class Resolution { openat2, walk };

// The descriptor a File holds on Linux.
[[nodiscard]] inline int descriptor(const File& file) {
    return static_cast<int>(file.native());
}

// Opens `relative` ("" for the base, else "a/b", no "." or ".." parts) below `base` with
// `flags` (O_CLOEXEC is added). A symbolic link anywhere below the base fails with ELOOP; with
// O_PATH | O_NOFOLLOW a link as the last part is opened as the link itself.
[[nodiscard]] std::expected<File, int> open_beneath(const File& base, std::string_view relative,
                                                    int flags);
[[nodiscard]] std::expected<File, int> open_beneath(Resolution how, const File& base,
                                                    std::string_view relative, int flags);

// make_directory_beneath with the resolution chosen rather than learnt.
[[nodiscard]] std::expected<void, int> make_directory_beneath(Resolution how, const File& base,
                                                              std::string_view relative,
                                                              bool recursive);

}  // namespace windhover::files
