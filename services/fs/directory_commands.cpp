#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "commands.hpp"
#include "file_access.hpp"
#include "os_error.hpp"
#include "path_check.hpp"
#include "path_spelling.hpp"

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

// The standard library speaks the system's own codes on some systems; the texts want errno.
int errno_of(const std::error_code& error) {
    return error.default_error_condition().value();
}

// The scope's own directory may not exist yet (a first run). It is made from its system path,
// which page script has no say in, and only when the scope lets that directory itself through.
std::expected<void, int> create_base(const Host& host, const Call& call, const Target& target,
                                     bool recursive) {
    const std::filesystem::path base = native_path(target.where.base);
    std::error_code error;
    if (target.where.relative.empty()) {
        if (recursive)
            std::filesystem::create_directories(base, error);
        else
            std::filesystem::create_directory(base, error);
        if (error) return std::unexpected(errno_of(error));
        return {};
    }
    const auto scopes = scopes_for(host.context().capabilities, call);
    if (!recursive || !match_scope(target.where.base, scopes, directories_of(host)))
        return std::unexpected(ENOENT);
    std::filesystem::create_directories(base, error);
    if (error) return std::unexpected(errno_of(error));
    return {};
}

}  // namespace

Result make_directory(Host& host, const Call& call) {
    auto target = target_of(host, call);
    if (!target) return std::unexpected(std::move(target.error()));
    const auto recursive = recursive_option(call.args);
    if (!recursive) return std::unexpected(recursive.error());
    const auto fail = [&](int error) {
        return std::unexpected(os_failure("create directory", target->shown, error));
    };

    auto base = open_base(target->where.base);
    if (!base && base.error() == ENOENT) {
        if (auto made = create_base(host, call, *target, *recursive); !made)
            return fail(made.error());
        if (target->where.relative.empty()) return nlohmann::json(nullptr);
        base = open_base(target->where.base);
    }
    if (!base) return fail(base.error());
    if (auto made = make_directory_beneath(*base, target->where.relative, *recursive); !made)
        return fail(made.error());
    return nlohmann::json(nullptr);
}

Result read_directory(Host& host, const Call& call) {
    auto target = target_of(host, call);
    if (!target) return std::unexpected(std::move(target.error()));
    const auto fail = [&](int error) {
        return std::unexpected(os_failure("read directory", target->shown, error));
    };
    auto base = open_base(target->where.base);
    if (!base) return fail(base.error());
    auto directory = open_below(*base, target->where.relative, Access::list);
    if (!directory) return fail(directory.error());
    auto entries = list_directory(std::move(*directory));
    if (!entries) return fail(entries.error());
    std::ranges::sort(*entries, {}, &DirectoryEntry::name);

    nlohmann::json listing = nlohmann::json::array();
    for (auto& [name, kind] : *entries)
        listing.push_back({{"name", std::move(name)},
                           {"isDirectory", kind.directory},
                           {"isFile", kind.file},
                           {"isSymlink", kind.symlink}});
    return listing;
}

Result path_exists(Host& host, const Call& call) {
    auto target = target_of(host, call);
    if (!target) return std::unexpected(std::move(target.error()));
    // Missing, or below something that is not a directory: either way there is nothing there.
    const auto absent = [](int error) { return error == ENOENT || error == ENOTDIR; };
    auto base = open_base(target->where.base);
    if (!base) {
        if (absent(base.error())) return nlohmann::json(false);
        return std::unexpected(os_failure("check", target->shown, base.error()));
    }
    auto found = open_below(*base, target->where.relative, Access::probe);
    if (found) return nlohmann::json(true);
    if (absent(found.error())) return nlohmann::json(false);
    return std::unexpected(os_failure("check", target->shown, found.error()));
}

}  // namespace windhover::fs
