#include "files/os_error.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

namespace windhover::files {
namespace {

// The kernel's own words for these describe its mechanics, not what page script ran into.
constexpr std::array<std::pair<int, std::string_view>, 4> reasons{{
    {ELOOP, "symbolic links are not followed"},
    {EXDEV, "the path leaves its directory"},
    {name_not_allowed, "the name is not one a folder may hold"},
    {name_is_alias, "a short name is not followed; use the entry's own name"},
}};

std::string reason(int error) {
    const auto it = std::ranges::find(reasons, error, &std::pair<int, std::string_view>::first);
    if (it != reasons.end()) return std::string(it->second);
    return std::generic_category().message(error);
}

ErrorKind kind_of(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ErrorKind::not_found;
        case EACCES:
        case EPERM:
        case ELOOP:
        case EXDEV:
        case EROFS:
        case name_not_allowed:
        case name_is_alias:
            return ErrorKind::refused;
        case ENOSPC:
        case EFBIG:
        case EMFILE:
        case ENFILE:
        case ENAMETOOLONG:
            return ErrorKind::limit;
        default:
            return ErrorKind::platform;
    }
}

}  // namespace

Error os_failure(std::string_view action, std::string_view path, int error) {
    return {kind_of(error),
            "failed to " + std::string(action) + " " + std::string(path) + ": " + reason(error)};
}

}  // namespace windhover::files
