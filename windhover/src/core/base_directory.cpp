#include "windhover/base_directory.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace windhover {
namespace {

constexpr std::array<std::pair<std::string_view, BaseDirectory>, 24> variables{{
    {"$APPCONFIG", BaseDirectory::app_config},
    {"$APPDATA", BaseDirectory::app_data},
    {"$APPLOCALDATA", BaseDirectory::app_local_data},
    {"$APPCACHE", BaseDirectory::app_cache},
    {"$APPLOG", BaseDirectory::app_log},
    {"$AUDIO", BaseDirectory::audio},
    {"$CACHE", BaseDirectory::cache},
    {"$CONFIG", BaseDirectory::config},
    {"$DATA", BaseDirectory::data},
    {"$DESKTOP", BaseDirectory::desktop},
    {"$DOCUMENT", BaseDirectory::document},
    {"$DOWNLOAD", BaseDirectory::download},
    {"$EXE", BaseDirectory::executable},
    {"$FONT", BaseDirectory::font},
    {"$HOME", BaseDirectory::home},
    {"$LOCALDATA", BaseDirectory::local_data},
    {"$LOG", BaseDirectory::log},
    {"$PICTURE", BaseDirectory::picture},
    {"$PUBLIC", BaseDirectory::public_share},
    {"$RESOURCE", BaseDirectory::resource},
    {"$RUNTIME", BaseDirectory::runtime},
    {"$TEMP", BaseDirectory::temp},
    {"$TEMPLATE", BaseDirectory::template_},
    {"$VIDEO", BaseDirectory::video},
}};

}  // namespace

std::optional<BaseDirectory> base_directory_from_variable(std::string_view name) {
    const auto it =
        std::ranges::find(variables, name, &std::pair<std::string_view, BaseDirectory>::first);
    if (it == variables.end()) return std::nullopt;
    return it->second;
}

}  // namespace windhover
