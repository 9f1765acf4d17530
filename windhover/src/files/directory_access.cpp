// Folders below the scope: made, listed, and asked whether something is there.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "files/os_error.hpp"
#include "files/path_check.hpp"
#include "files/path_spelling.hpp"
#include "platform/file_system.hpp"
#include "windhover/error.hpp"

namespace windhover::files {
namespace {

// The standard library speaks the system's own codes on some systems; the texts want errno.
int errno_of(const std::error_code& error) {
    return error.default_error_condition().value();
}

// The scope's own directory may not exist yet (a first run). It is made from its system path,
// which page script has no say in, and only when the scope lets that directory itself through.
std::expected<void, int> create_base(const Host& host, const ScopedPath& path, bool recursive) {
    const std::filesystem::path base = native_path(path.base());
    std::error_code error;
    if (path.relative().empty()) {
        if (recursive)
            std::filesystem::create_directories(base, error);
        else
            std::filesystem::create_directory(base, error);
        if (error) return std::unexpected(errno_of(error));
        return {};
    }
    if (!recursive || !match_scope(path.base(), path.scopes(), directories_of(host)))
        return std::unexpected(ENOENT);
    std::filesystem::create_directories(base, error);
    if (error) return std::unexpected(errno_of(error));
    return {};
}

}  // namespace

Expected<void> make_directory(const Host& host, const ScopedPath& path, bool recursive) {
    const auto fail = [&](int error) {
        return std::unexpected(os_failure("create directory", path.shown(), error));
    };
    auto base = open_base(path.base());
    if (!base && base.error() == ENOENT) {
        if (auto made = create_base(host, path, recursive); !made) return fail(made.error());
        if (path.relative().empty()) return {};
        base = open_base(path.base());
    }
    if (!base) return fail(base.error());
    if (auto made = make_directory_beneath(*base, path.relative(), recursive); !made)
        return fail(made.error());
    return {};
}

std::size_t missing_directories(const ScopedPath& path) {
    std::vector<std::string_view> parts;
    for (std::string_view rest = path.relative(); !rest.empty();) {
        const auto slash = rest.find('/');
        parts.push_back(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    auto base = open_base(path.base());
    if (!base) return parts.size() + 1;
    for (std::size_t there = parts.size(); there > 0; --there) {
        const auto end = parts[there - 1].data() + parts[there - 1].size();
        const std::string_view prefix(path.relative().data(),
                                      static_cast<std::size_t>(end - path.relative().data()));
        if (open_below(*base, prefix, Access::probe)) return parts.size() - there;
    }
    return parts.size();
}

Expected<std::vector<DirectoryEntry>> read_directory(const ScopedPath& path) {
    const auto fail = [&](int error) {
        return std::unexpected(os_failure("read directory", path.shown(), error));
    };
    auto base = open_base(path.base());
    if (!base) return fail(base.error());
    auto directory = open_below(*base, path.relative(), Access::list);
    if (!directory) return fail(directory.error());
    auto entries = list_directory(std::move(*directory));
    if (!entries) return fail(entries.error());
    std::ranges::sort(*entries, {}, &DirectoryEntry::name);
    return std::move(*entries);
}

Expected<bool> exists(const ScopedPath& path) {
    // Missing, or below something that is not a directory: either way there is nothing there.
    const auto absent = [](int error) { return error == ENOENT || error == ENOTDIR; };
    auto base = open_base(path.base());
    if (!base) {
        if (absent(base.error())) return false;
        return std::unexpected(os_failure("check", path.shown(), base.error()));
    }
    auto found = open_below(*base, path.relative(), Access::probe);
    if (found) return true;
    if (absent(found.error())) return false;
    return std::unexpected(os_failure("check", path.shown(), found.error()));
}

}  // namespace windhover::files
