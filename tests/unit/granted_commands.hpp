#pragma once
// The commands the application's one capability grants, service by service, in the order of
// each service's default set: what page script in the main window may call, and nothing else.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace granted {

struct ServiceCommands {
    std::string_view service;
    std::vector<std::string_view> commands;
};

inline const std::vector<ServiceCommands> by_service = {
    {"app",
     {"version", "name", "windhover_version", "identifier", "bundle_type", "register_listener",
      "remove_listener", "supports_multiple_windows"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu",
     {"new",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "get",
      "popup",
      "create_default",
      "set_as_app_menu",
      "set_as_window_menu",
      "text",
      "set_text",
      "is_enabled",
      "set_enabled",
      "set_accelerator",
      "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp",
      "is_checked",
      "set_checked",
      "set_icon"}},
    {"path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"}},
    {"resources", {"close"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
      "set_show_menu_on_left_click"}},
    {"webview",
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"window", {"get_all_windows",    "scale_factor",
                "inner_position",     "outer_position",
                "inner_size",         "outer_size",
                "is_fullscreen",      "is_minimized",
                "is_maximized",       "is_focused",
                "is_decorated",       "is_resizable",
                "is_maximizable",     "is_minimizable",
                "is_closable",        "is_visible",
                "is_enabled",         "title",
                "current_monitor",    "primary_monitor",
                "monitor_from_point", "available_monitors",
                "cursor_position",    "theme",
                "is_always_on_top",   "activity_name",
                "scene_identifier",   "internal_toggle_maximize"}},
    {"dialog", {"message", "save", "open"}},
    {"fs",
     {"mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "exists"}},
    {"process", {"exit", "restart"}},
    {"updater", {"check", "download", "install", "download_and_install"}},
};

// Every granted full command name, "plugin:<service>|<command>".
inline std::vector<std::string> full_names() {
    std::vector<std::string> out;
    for (const auto& [service, commands] : by_service) {
        for (const auto command : commands)
            out.push_back("plugin:" + std::string(service) + "|" + std::string(command));
    }
    return out;
}

// The file-system service's scope entries, as "path" values in stored order.
inline const std::vector<std::string_view> fs_scope_allow = {
    "$APPCONFIG",       "$APPDATA",      "$APPLOCALDATA", "$APPCACHE",   "$APPLOG",
    "$APPCONFIG",       "$APPCONFIG/**", "$APPDATA",      "$APPDATA/**", "$APPLOCALDATA",
    "$APPLOCALDATA/**", "$APPCACHE",     "$APPCACHE/**",  "$APPLOG",     "$APPLOG/**",
};
inline const std::vector<std::string_view> fs_scope_deny_windows = {"$APPLOCALDATA/EBWebView/**"};
inline const std::vector<std::string_view> fs_scope_deny_linux = {
    "$APPLOCALDATA/webview",
    "$APPLOCALDATA/webview/**",
    "$APPLOCALDATA/webview/data/**",
    "$APPLOCALDATA/webview/data/databases/**",
    "$APPLOCALDATA/webview/data/localstorage/**",
    "$APPLOCALDATA/webview/data/storage/**",
    "$APPLOCALDATA/webview/cache/**",
    "$APPLOCALDATA/webview/cache/CacheStorage/**",
    "$APPLOCALDATA/webview/cache/WebKitCache/**",
};

}  // namespace granted
