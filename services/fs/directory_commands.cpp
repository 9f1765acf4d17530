#include <windhover/scoped_files.hpp>

#include <algorithm>

#include "commands.hpp"

namespace windhover::fs {

Result make_directory(Host& host, const Call& call, const MakeDirectory& args,
                      DirectoryQuota& quota) {
    auto path = files::resolve_path(host, call, args.path);
    if (!path) return std::unexpected(std::move(path.error()));
    // Without `recursive` only the last folder is made, whatever else is missing.
    const auto missing = files::missing_directories(*path);
    if (auto taken = quota.take(
            call.caller.page, args.options.recursive ? missing : std::min<std::size_t>(missing, 1));
        !taken)
        return std::unexpected(in("failed to create directory " + path->shown(), taken.error()));
    if (auto made = files::make_directory(host, *path, args.options.recursive); !made)
        return std::unexpected(std::move(made.error()));
    return nlohmann::json(nullptr);
}

Result read_directory(Host& host, const Call& call, const PathArgs& args) {
    auto path = files::resolve_path(host, call, args.path);
    if (!path) return std::unexpected(std::move(path.error()));
    auto entries = files::read_directory(*path);
    if (!entries) return std::unexpected(std::move(entries.error()));
    nlohmann::json listing = nlohmann::json::array();
    for (auto& [name, kind] : *entries)
        listing.push_back({{"name", std::move(name)},
                           {"isDirectory", kind.directory},
                           {"isFile", kind.file},
                           {"isSymlink", kind.symlink}});
    return listing;
}

Result path_exists(Host& host, const Call& call, const PathArgs& args) {
    auto path = files::resolve_path(host, call, args.path);
    if (!path) return std::unexpected(std::move(path.error()));
    auto found = files::exists(*path);
    if (!found) return std::unexpected(std::move(found.error()));
    return nlohmann::json(*found);
}

}  // namespace windhover::fs
