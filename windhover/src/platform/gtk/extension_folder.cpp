#include "platform/gtk/extension_folder.hpp"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "windhover/shell_version.hpp"

namespace windhover::gtk {
namespace {

// Owned by us or by root, and writable by nobody else.
std::expected<void, std::string> private_to_us(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::unexpected(path.string() + ": " + std::strerror(errno));
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        return std::unexpected(path.string() + " belongs to another user");
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return std::unexpected(path.string() + " can be written by other users");
    return {};
}

}  // namespace

std::expected<void, std::string> check_web_extension_folder(const std::filesystem::path& folder) {
    const auto file = folder / web_extension_file;
    for (const auto& path : {folder, file})
        if (auto checked = private_to_us(path); !checked) return checked;
    // Loading it here as well finds a broken or foreign file now, with a reason, instead of a web
    // process that silently comes up without the bridge.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::unexpected(std::string(::dlerror()));
    const bool entry = ::dlsym(handle, "webkit_web_extension_initialize_with_user_data") != nullptr;
    using VersionOf = const char* (*)();
    const auto version_of =
        reinterpret_cast<VersionOf>(::dlsym(handle, "windhover_web_extension_version"));
    const std::string version = version_of ? version_of() : "";
    ::dlclose(handle);
    if (!entry || !version_of)
        return std::unexpected(file.string() + " is not the shell's web-process extension");
    if (version != shell_version)
        return std::unexpected(file.string() + " is the extension of shell " + version +
                               ", not of this shell (" + std::string(shell_version) + ")");
    return {};
}

std::expected<std::filesystem::path, std::string> web_extension_folder(std::string_view product) {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected("cannot find the executable: " + error.message());
    const auto dir = executable.parent_path();
    const std::array candidates = {dir.parent_path() / "lib" / product / "web-extensions",
                                   dir / "web-extensions"};
    for (const auto& folder : candidates) {
        if (!std::filesystem::exists(folder / web_extension_file, error)) continue;
        if (auto checked = check_web_extension_folder(folder); !checked)
            return std::unexpected(checked.error());
        return folder;
    }
    return std::unexpected("no " + std::string(web_extension_file) + " in " +
                           candidates[0].string() + " or " + candidates[1].string());
}

}  // namespace windhover::gtk
