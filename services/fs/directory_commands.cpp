#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "beneath.hpp"
#include "commands.hpp"
#include "os_error.hpp"
#include "path_check.hpp"
#include "utf8.hpp"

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

// The scope's own directory may not exist yet (a first run). It is made from its system path,
// which page script has no say in, and only when the scope lets that directory itself through.
std::expected<void, int> create_base(const Host& host, const Call& call, const Target& target,
                                     bool recursive) {
    const std::filesystem::path base = target.where.base;
    std::error_code error;
    if (target.where.relative.empty()) {
        if (recursive)
            std::filesystem::create_directories(base, error);
        else
            std::filesystem::create_directory(base, error);
        if (error) return std::unexpected(error.value());
        return {};
    }
    const auto scopes = scopes_for(host.context().capabilities, call);
    if (!recursive || !match_scope(target.where.base, scopes, directories_of(host)))
        return std::unexpected(ENOENT);
    std::filesystem::create_directories(base, error);
    if (error) return std::unexpected(error.value());
    return {};
}

struct EntryKind {
    bool directory = false;
    bool file = false;
    bool symlink = false;
};

EntryKind kind_of_mode(mode_t mode) {
    return {S_ISDIR(mode), S_ISREG(mode), S_ISLNK(mode)};
}

EntryKind kind_of(DIR* directory, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return {true, false, false};
        case DT_REG:
            return {false, true, false};
        case DT_LNK:
            return {false, false, true};
        case DT_UNKNOWN:
            break;
        default:
            return {};
    }
    // Some file systems do not say; ask without following a link.
    struct stat status {};
    if (::fstatat(::dirfd(directory), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return kind_of_mode(status.st_mode);
}

struct CloseDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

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
    auto fd = open_beneath(*base, target->where.relative, O_RDONLY | O_DIRECTORY);
    if (!fd) return fail(fd.error());
    const std::unique_ptr<DIR, CloseDirectory> directory(::fdopendir(fd->get()));
    if (!directory) return fail(errno);
    (void)fd->release();  // the stream owns it now

    std::vector<std::pair<std::string, EntryKind>> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) {
            if (errno != 0) return fail(errno);
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.emplace_back(lossy_utf8(name), kind_of(directory.get(), *entry));
    }
    std::ranges::sort(entries, {}, &std::pair<std::string, EntryKind>::first);

    nlohmann::json listing = nlohmann::json::array();
    for (auto& [name, kind] : entries)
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
    auto fd = open_beneath(*base, target->where.relative, O_PATH | O_NOFOLLOW);
    if (fd) return nlohmann::json(true);
    if (absent(fd.error())) return nlohmann::json(false);
    return std::unexpected(os_failure("check", target->shown, fd.error()));
}

}  // namespace windhover::fs
