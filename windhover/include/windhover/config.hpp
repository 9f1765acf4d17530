#pragma once
// The application's description of itself. Every value is fixed when the executable is built:
// the build step writes these records as constant data, so all text is borrowed string_views.
// The configuration file mirrors this tree in lower camel case keys; the build step's schema
// (tools/codegen/config_schema.cpp) names the key of every member.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace windhover {

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class ScrollBarStyle { standard, fluent_overlay };

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// One window the shell creates. Defaults are the shell's values for an absent key.
struct WindowConfig {
    std::string_view label = "main";
    bool create = true;
    std::string_view url = "index.html";
    std::string_view title = "";
    double width = 800;
    double height = 600;
    std::optional<double> min_width{}, min_height{}, max_width{}, max_height{};
    std::optional<double> x{}, y{};
    bool center = false;

    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool general_autofill_enabled = true;
    bool incognito = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    TitleBarStyle title_bar_style = TitleBarStyle::visible;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;

    std::optional<Theme> theme{};
    std::optional<Color> background_color{};
    std::optional<std::string_view> user_agent{};
    std::optional<std::string_view> additional_browser_args{};
    std::optional<std::string_view> proxy_url{};
    std::optional<bool> devtools{};
    std::optional<std::string_view> data_directory{};
    std::optional<std::string_view> data_store_identifier{};
    std::optional<std::string_view> window_classname{};
    std::optional<std::string_view> parent{};
    std::optional<bool> prevent_overflow{};
    std::optional<std::string_view> window_effects{};
    std::optional<bool> background_throttling{};
    std::optional<std::string_view> traffic_light_position{};
    std::optional<std::string_view> tabbing_identifier{};
    std::optional<std::string_view> activity_name{};
    std::optional<std::string_view> created_by_activity_name{};
    std::optional<std::string_view> requested_by_scene_identifier{};
};

enum class Pattern { brownfield, isolation };

// Serving files from disk to the page through an address of its own, outside the asset table.
struct AssetProtocolConfig {
    bool enable = false;
    std::span<const std::string_view> scope{};
};

struct HttpHeader {
    std::string_view name{};
    std::string_view value{};
};

struct SecurityConfig {
    std::optional<std::string_view> csp{};
    std::optional<std::string_view> dev_csp{};
    bool freeze_prototype = false;
    bool dangerous_disable_asset_csp_modification = false;
    AssetProtocolConfig asset_protocol{};
    Pattern pattern = Pattern::brownfield;
    std::span<const HttpHeader> headers{};
    std::span<const std::string_view> capabilities{};
};

struct AppConfig {
    std::span<const WindowConfig> windows{};
    SecurityConfig security{};
    bool with_global_api = false;
    bool tray_icon = false;
    bool macos_private_api = false;
    bool enable_gtk_app_id = false;
};

struct BuildConfig {
    std::string_view frontend_dist{};  // relative to the configuration file, as written
    std::optional<std::string_view> dev_url{};
    std::optional<std::string_view> before_dev_command{};
    std::optional<std::string_view> before_build_command{};
    std::optional<std::string_view> before_bundle_command{};
    std::optional<std::string_view> runner{};
    std::span<const std::string_view> features{};
    std::span<const std::string_view> additional_watch_folders{};
};

// A service's settings as the configuration wrote them: the service name and a JSON text.
struct ServiceSettings {
    std::string_view service{};
    std::string_view json{};
};

struct WebviewInstallMode {
    std::string_view type = "downloadBootstrapper";
    bool silent = true;
};

struct WindowsBundle {
    std::optional<std::string_view> digest_algorithm{};
    std::optional<std::string_view> certificate_thumbprint{};
    std::optional<std::string_view> timestamp_url{};
    std::optional<std::string_view> sign_command{};
    WebviewInstallMode webview_install_mode{};
};

struct RpmBundle {
    std::string_view release = "1";
};

struct LinuxBundle {
    RpmBundle rpm{};
};

struct ExtentU32 {
    std::uint32_t width = 0, height = 0;
};

struct PointI32 {
    std::int32_t x = 0, y = 0;
};

// The disk image's window and where the application and the Applications link sit in it.
struct DmgLayout {
    ExtentU32 window_size{};
    PointI32 app_position{};
    PointI32 application_folder_position{};
};

struct MacOsBundle {
    std::string_view minimum_system_version{};
    bool hardened_runtime = true;
    DmgLayout dmg{};
};

struct IosBundle {
    std::string_view minimum_system_version{};
};

struct AndroidBundle {
    std::uint32_t min_sdk_version = 0;
};

struct BundleConfig {
    bool active = true;
    std::string_view targets = "all";
    std::span<const std::string_view> icon{};
    std::optional<std::string_view> publisher{}, homepage{}, copyright{}, license{}, license_file{},
        category{}, short_description{}, long_description{};
    std::span<const std::string_view> resources{};
    std::span<const std::string_view> external_bin{};
    bool create_updater_artifacts = false;
    WindowsBundle windows{};
    LinuxBundle linux_packages{};
    MacOsBundle macos{};
    IosBundle ios{};
    AndroidBundle android{};
};

struct Config {
    std::string_view identifier{};
    std::string_view product_name{};
    std::string_view version{};
    std::optional<std::string_view> main_binary_name{};
    AppConfig app{};
    BuildConfig build{};
    std::span<const ServiceSettings> services{};
    BundleConfig bundle{};

    // The settings written for `service`, or nothing when the configuration has none.
    [[nodiscard]] constexpr std::optional<std::string_view> settings_of(
        std::string_view service) const {
        for (const auto& entry : services)
            if (entry.service == service) return entry.json;
        return std::nullopt;
    }
};

}  // namespace windhover
