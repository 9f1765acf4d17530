#include "config_schema.hpp"

namespace codegen {
namespace {

constexpr Choice themes[] = {{"light", "windhover::Theme::light"},
                             {"dark", "windhover::Theme::dark"}};
constexpr Choice title_bar_styles[] = {{"visible", "windhover::TitleBarStyle::visible"},
                                       {"transparent", "windhover::TitleBarStyle::transparent"},
                                       {"overlay", "windhover::TitleBarStyle::overlay"}};
constexpr Choice scroll_bar_styles[] = {
    {"standard", "windhover::ScrollBarStyle::standard"},
    {"fluentOverlay", "windhover::ScrollBarStyle::fluent_overlay"}};
constexpr Choice patterns[] = {{"brownfield", "windhover::Pattern::brownfield"},
                               {"isolation", "windhover::Pattern::isolation"}};

constexpr Field window_fields[] = {
    {"label", "label", Kind::text},
    {"create", "create", Kind::flag},
    {"url", "url", Kind::text},
    {"title", "title", Kind::text},
    {"width", "width", Kind::number},
    {"height", "height", Kind::number},
    {"minWidth", "min_width", Kind::optional_number},
    {"minHeight", "min_height", Kind::optional_number},
    {"maxWidth", "max_width", Kind::optional_number},
    {"maxHeight", "max_height", Kind::optional_number},
    {"x", "x", Kind::optional_number},
    {"y", "y", Kind::optional_number},
    {"center", "center", Kind::flag},
    {"resizable", "resizable", Kind::flag},
    {"maximizable", "maximizable", Kind::flag},
    {"minimizable", "minimizable", Kind::flag},
    {"closable", "closable", Kind::flag},
    {"decorations", "decorations", Kind::flag},
    {"shadow", "shadow", Kind::flag},
    {"visible", "visible", Kind::flag},
    {"focus", "focus", Kind::flag},
    {"focusable", "focusable", Kind::flag},
    {"fullscreen", "fullscreen", Kind::flag},
    {"maximized", "maximized", Kind::flag},
    {"transparent", "transparent", Kind::flag},
    {"alwaysOnTop", "always_on_top", Kind::flag},
    {"alwaysOnBottom", "always_on_bottom", Kind::flag},
    {"visibleOnAllWorkspaces", "visible_on_all_workspaces", Kind::flag},
    {"contentProtected", "content_protected", Kind::flag},
    {"skipTaskbar", "skip_taskbar", Kind::flag},
    {"dragDropEnabled", "drag_drop_enabled", Kind::flag},
    {"zoomHotkeysEnabled", "zoom_hotkeys_enabled", Kind::flag},
    {"javascriptDisabled", "javascript_disabled", Kind::flag},
    {"allowLinkPreview", "allow_link_preview", Kind::flag},
    {"generalAutofillEnabled", "general_autofill_enabled", Kind::flag},
    {"incognito", "incognito", Kind::flag},
    {"browserExtensionsEnabled", "browser_extensions_enabled", Kind::flag},
    {"useHttpsScheme", "use_https_scheme", Kind::flag},
    {"titleBarStyle", "title_bar_style", Kind::choice, false, nullptr, title_bar_styles},
    {"scrollBarStyle", "scroll_bar_style", Kind::choice, false, nullptr, scroll_bar_styles},
    {"theme", "theme", Kind::optional_choice, false, nullptr, themes},
    {"backgroundColor", "background_color", Kind::color},
    {"userAgent", "user_agent", Kind::optional_text},
    {"additionalBrowserArgs", "additional_browser_args", Kind::optional_text},
    {"proxyUrl", "proxy_url", Kind::optional_text},
    {"devtools", "devtools", Kind::optional_flag},
    {"dataDirectory", "data_directory", Kind::optional_text},
    {"dataStoreIdentifier", "data_store_identifier", Kind::optional_text},
    {"windowClassname", "window_classname", Kind::optional_text},
    {"parent", "parent", Kind::optional_text},
    {"preventOverflow", "prevent_overflow", Kind::optional_flag},
    {"windowEffects", "window_effects", Kind::optional_text},
    {"backgroundThrottling", "background_throttling", Kind::optional_flag},
    {"trafficLightPosition", "traffic_light_position", Kind::optional_text},
    {"tabbingIdentifier", "tabbing_identifier", Kind::optional_text},
    {"activityName", "activity_name", Kind::optional_text},
    {"createdByActivityName", "created_by_activity_name", Kind::optional_text},
    {"requestedBySceneIdentifier", "requested_by_scene_identifier", Kind::optional_text},
};
constexpr Schema window_schema{"windhover::WindowConfig", window_fields};

constexpr Field asset_protocol_fields[] = {
    {"enable", "enable", Kind::flag},
    {"scope", "scope", Kind::text_list},
};
constexpr Schema asset_protocol_schema{"windhover::AssetProtocolConfig", asset_protocol_fields};

constexpr Field security_fields[] = {
    {"csp", "csp", Kind::optional_text},
    {"devCsp", "dev_csp", Kind::optional_text},
    {"freezePrototype", "freeze_prototype", Kind::flag},
    {"dangerousDisableAssetCspModification", "dangerous_disable_asset_csp_modification",
     Kind::flag},
    {"assetProtocol", "asset_protocol", Kind::object, false, &asset_protocol_schema},
    {"pattern", "pattern", Kind::choice, false, nullptr, patterns},
    {"headers", "headers", Kind::header_map},
    {"capabilities", "capabilities", Kind::text_list},
};
constexpr Schema security_schema{"windhover::SecurityConfig", security_fields};

constexpr Field app_fields[] = {
    {"windows", "windows", Kind::object_list, false, &window_schema},
    {"security", "security", Kind::object, false, &security_schema},
    {"withGlobalApi", "with_global_api", Kind::flag},
    {"trayIcon", "tray_icon", Kind::flag},
    {"macOSPrivateApi", "macos_private_api", Kind::flag},
    {"enableGtkAppId", "enable_gtk_app_id", Kind::flag},
};
constexpr Schema app_schema{"windhover::AppConfig", app_fields};

constexpr Field build_fields[] = {
    {"frontendDist", "frontend_dist", Kind::text, true},
    {"devUrl", "dev_url", Kind::optional_text},
    {"beforeDevCommand", "before_dev_command", Kind::optional_text},
    {"beforeBuildCommand", "before_build_command", Kind::optional_text},
    {"beforeBundleCommand", "before_bundle_command", Kind::optional_text},
    {"runner", "runner", Kind::optional_text},
    {"features", "features", Kind::text_list},
    {"additionalWatchFolders", "additional_watch_folders", Kind::text_list},
};
constexpr Schema build_schema{"windhover::BuildConfig", build_fields};

constexpr Field webview_install_fields[] = {
    {"type", "type", Kind::text},
    {"silent", "silent", Kind::flag},
};
constexpr Schema webview_install_schema{"windhover::WebviewInstallMode", webview_install_fields};

constexpr Field windows_bundle_fields[] = {
    {"digestAlgorithm", "digest_algorithm", Kind::optional_text},
    {"certificateThumbprint", "certificate_thumbprint", Kind::optional_text},
    {"timestampUrl", "timestamp_url", Kind::optional_text},
    {"signCommand", "sign_command", Kind::optional_text},
    {"webviewInstallMode", "webview_install_mode", Kind::object, false, &webview_install_schema},
};
constexpr Schema windows_bundle_schema{"windhover::WindowsBundle", windows_bundle_fields};

constexpr Field rpm_fields[] = {{"release", "release", Kind::text}};
constexpr Schema rpm_schema{"windhover::RpmBundle", rpm_fields};

constexpr Field linux_bundle_fields[] = {{"rpm", "rpm", Kind::object, false, &rpm_schema}};
constexpr Schema linux_bundle_schema{"windhover::LinuxBundle", linux_bundle_fields};

constexpr Field extent_fields[] = {
    {"width", "width", Kind::unsigned32},
    {"height", "height", Kind::unsigned32},
};
constexpr Schema extent_schema{"windhover::ExtentU32", extent_fields};

constexpr Field point_fields[] = {
    {"x", "x", Kind::signed32},
    {"y", "y", Kind::signed32},
};
constexpr Schema point_schema{"windhover::PointI32", point_fields};

constexpr Field dmg_fields[] = {
    {"windowSize", "window_size", Kind::object, false, &extent_schema},
    {"appPosition", "app_position", Kind::object, false, &point_schema},
    {"applicationFolderPosition", "application_folder_position", Kind::object, false,
     &point_schema},
};
constexpr Schema dmg_schema{"windhover::DmgLayout", dmg_fields};

constexpr Field macos_fields[] = {
    {"minimumSystemVersion", "minimum_system_version", Kind::text},
    {"hardenedRuntime", "hardened_runtime", Kind::flag},
    {"dmg", "dmg", Kind::object, false, &dmg_schema},
};
constexpr Schema macos_schema{"windhover::MacOsBundle", macos_fields};

constexpr Field ios_fields[] = {{"minimumSystemVersion", "minimum_system_version", Kind::text}};
constexpr Schema ios_schema{"windhover::IosBundle", ios_fields};

constexpr Field android_fields[] = {{"minSdkVersion", "min_sdk_version", Kind::unsigned32}};
constexpr Schema android_schema{"windhover::AndroidBundle", android_fields};

constexpr Field bundle_fields[] = {
    {"active", "active", Kind::flag},
    {"targets", "targets", Kind::text},
    {"icon", "icon", Kind::text_list},
    {"publisher", "publisher", Kind::optional_text},
    {"homepage", "homepage", Kind::optional_text},
    {"copyright", "copyright", Kind::optional_text},
    {"license", "license", Kind::optional_text},
    {"licenseFile", "license_file", Kind::optional_text},
    {"category", "category", Kind::optional_text},
    {"shortDescription", "short_description", Kind::optional_text},
    {"longDescription", "long_description", Kind::optional_text},
    {"resources", "resources", Kind::text_list},
    {"externalBin", "external_bin", Kind::text_list},
    {"createUpdaterArtifacts", "create_updater_artifacts", Kind::flag},
    {"windows", "windows", Kind::object, false, &windows_bundle_schema},
    {"linux", "linux_packages", Kind::object, false, &linux_bundle_schema},
    {"macOS", "macos", Kind::object, false, &macos_schema},
    {"iOS", "ios", Kind::object, false, &ios_schema},
    {"android", "android", Kind::object, false, &android_schema},
};
constexpr Schema bundle_schema{"windhover::BundleConfig", bundle_fields};

constexpr Field config_fields[] = {
    {"identifier", "identifier", Kind::text, true},
    {"productName", "product_name", Kind::text, true},
    {"version", "version", Kind::text, true},
    {"mainBinaryName", "main_binary_name", Kind::optional_text},
    {"app", "app", Kind::object, true, &app_schema},
    {"build", "build", Kind::object, true, &build_schema},
    {"services", "services", Kind::settings_map},
    {"bundle", "bundle", Kind::object, false, &bundle_schema},
};

}  // namespace

const Schema config_schema{"windhover::Config", config_fields};

}  // namespace codegen
