#include <windhover/scoped_files.hpp>

#include <algorithm>

#include "commands.hpp"

namespace windhover::fs {
namespace {

std::expected<bool, std::string> recursive_option(const nlohmann::json& args) {
    const auto options = args.find("options");
    if (options == args.end() || options->is_null()) return false;
    if (!options->is_object())
        return std::unexpected(std::string("invalid argument options: expected an object"));
    const auto recursive = options->find("recursive");
    if (recursive == options->end() || recursive->is_null()) return false;
    if (!recursive->is_boolean())
        return std::unexpected(
            std::string("invalid argument options.recursive: expected a boolean"));
    return recursive->get<bool>();
}

}  // namespace

Result make_directory(Host& host, const Call& call, DirectoryQuota& quota) {
    auto path = files::resolve_path(host, call);
    if (!path) return std::unexpected(std::move(path.error()));
    const auto recursive = recursive_option(call.args);
    if (!recursive) return std::unexpected(recursive.error());
    // Without `recursive` only the last folder is made, whatever else is missing.
    const auto missing = files::missing_directories(*path);
    if (auto taken =
            quota.take(call.caller.page, *recursive ? missing : std::min<std::size_t>(missing, 1));
        !taken)
        return std::unexpected("failed to create directory " + path->shown() + ": " +
                               taken.error());
    if (auto made = files::make_directory(host, *path, *recursive); !made)
        return std::unexpected(std::move(made.error()));
    return nlohmann::json(nullptr);
}

Result read_directory(Host& host, const Call& call) {
    auto path = files::resolve_path(host, call);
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

Result path_exists(Host& host, const Call& call) {
    auto path = files::resolve_path(host, call);
    if (!path) return std::unexpected(std::move(path.error()));
    auto found = files::exists(*path);
    if (!found) return std::unexpected(std::move(found.error()));
    return nlohmann::json(*found);
}

}  // namespace windhover::fs
