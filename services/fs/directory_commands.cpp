#include <windhover/scoped_files.hpp>

#include "commands.hpp"

namespace windhover::fs {

Result make_directory(Host& host, const Call& call, const MakeDirectory& args) {
    auto path = files::resolve_path(host, call, args.path);
    if (!path) return std::unexpected(std::move(path.error()));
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
