// Where the well-known directories are on a Linux desktop (XDG), the app's own ones named
// after the application's identifier.
#include <glib.h>

#include <array>
#include <utility>

#include "platform/gtk/platform.hpp"
#include "windhover/directories.hpp"
#include "windhover/error.hpp"

namespace windhover::gtk {
namespace {

using std::filesystem::path;

std::optional<path> special(GUserDirectory which) {
    const char* dir = g_get_user_special_dir(which);
    if (!dir) return std::nullopt;
    return path(dir);
}

std::optional<path> executable_dir() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return self.parent_path();
}

std::optional<path> locate(BaseDirectory which, const std::string& identifier) {
    const path data = g_get_user_data_dir();
    const path config = g_get_user_config_dir();
    const path cache = g_get_user_cache_dir();
    switch (which) {
        case BaseDirectory::app_config:
            return config / identifier;
        case BaseDirectory::app_data:
            return data / identifier;
        case BaseDirectory::app_local_data:
            return data / identifier;
        case BaseDirectory::app_cache:
            return cache / identifier;
        case BaseDirectory::app_log:
            return data / identifier / "logs";
        case BaseDirectory::audio:
            return special(G_USER_DIRECTORY_MUSIC);
        case BaseDirectory::cache:
            return cache;
        case BaseDirectory::config:
            return config;
        case BaseDirectory::data:
            return data;
        case BaseDirectory::local_data:
            return data;
        case BaseDirectory::desktop:
            return special(G_USER_DIRECTORY_DESKTOP);
        case BaseDirectory::document:
            return special(G_USER_DIRECTORY_DOCUMENTS);
        case BaseDirectory::download:
            return special(G_USER_DIRECTORY_DOWNLOAD);
        case BaseDirectory::executable:
            return path(g_get_home_dir()) / ".local" / "bin";
        case BaseDirectory::font:
            return data / "fonts";
        case BaseDirectory::home:
            return path(g_get_home_dir());
        case BaseDirectory::log:
            return std::nullopt;
        case BaseDirectory::picture:
            return special(G_USER_DIRECTORY_PICTURES);
        case BaseDirectory::public_share:
            return special(G_USER_DIRECTORY_PUBLIC_SHARE);
        case BaseDirectory::resource:
            return executable_dir();
        case BaseDirectory::runtime:
            return path(g_get_user_runtime_dir());
        case BaseDirectory::temp:
            return path(g_get_tmp_dir());
        case BaseDirectory::template_:
            return special(G_USER_DIRECTORY_TEMPLATES);
        case BaseDirectory::video:
            return special(G_USER_DIRECTORY_VIDEOS);
    }
    return std::nullopt;
}

}  // namespace

Expected<path> GtkPlatform::directory(BaseDirectory which) const {
    return locate_directory(which, identifier_);
}

}  // namespace windhover::gtk

namespace windhover {

Expected<std::filesystem::path> locate_directory(BaseDirectory which, std::string_view identifier) {
    auto found = gtk::locate(which, std::string(identifier));
    if (!found || found->empty())
        return fail(ErrorKind::not_found, "this directory is not known on this system");
    return *found;
}

}  // namespace windhover
