#include "runtime_support.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "config_schema.hpp"

namespace codegen {
namespace {

using nlohmann::json;

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

const json& windows_of(const json& app) {
    static const json none = json::array();
    const auto it = app.find("windows");
    return it != app.end() && it->is_array() ? *it : none;
}

// Windows are kept by label, so a second window with the same label would replace the first.
std::optional<std::string> unique_label(const json& value, KeyPlace place) {
    const auto same = std::ranges::count_if(windows_of(place.app), [&](const json& window) {
        return window.value("label", std::string("main")) == value.get<std::string>();
    });
    if (same > 1) return "another window has the same label";
    return std::nullopt;
}

// A position is a point: one coordinate alone cannot place the window.
std::optional<std::string> with_other_coordinate(std::string_view other, KeyPlace place) {
    const auto it = place.holder.find(other);
    if (it == place.holder.end() || it->is_null())
        return "\"x\" and \"y\" place the window together; \"" + std::string(other) +
               "\" is not set";
    return std::nullopt;
}

std::optional<std::string> with_y(const json& value, KeyPlace place) {
    return value.is_null() ? std::nullopt : with_other_coordinate("y", place);
}

std::optional<std::string> with_x(const json& value, KeyPlace place) {
    return value.is_null() ? std::nullopt : with_other_coordinate("x", place);
}

// The window is made a dialog-like child of its parent, which must already exist: windows are
// created in the order the list gives them.
std::optional<std::string> earlier_window(const json& value, KeyPlace place) {
    if (value.is_null()) return std::nullopt;
    const auto label = value.get<std::string>();
    for (const auto& window : windows_of(place.app)) {
        if (&window == &place.holder) break;
        if (window.value("label", std::string("main")) == label) {
            if (!window.value("create", true))
                return "the parent \"" + label + "\" is not created at start-up";
            return std::nullopt;
        }
    }
    return "names no window listed before this one (\"" + label + "\")";
}

// GTK takes the light or dark preference once for the whole process.
std::optional<std::string> one_theme(const json& value, KeyPlace place) {
    if (value.is_null()) return std::nullopt;
    for (const auto& window : windows_of(place.app)) {
        const auto it = window.find("theme");
        if (it != window.end() && !it->is_null() && *it != value)
            return "the Linux runtime applies one theme to all windows, and another window "
                   "asks for " +
                   it->dump();
    }
    return std::nullopt;
}

// A see-through colour shows the desktop only in a window drawn with an alpha channel.
std::optional<std::string> opaque_unless_transparent(const json& value, KeyPlace place) {
    if (value.is_null()) return std::nullopt;
    const auto text = value.get<std::string>();
    const bool translucent = text.size() == 9 && lower(text.substr(7)) != "ff";
    if (translucent && !place.holder.value("transparent", false))
        return "a colour with alpha needs \"transparent\": true";
    return std::nullopt;
}

bool token_character(unsigned char c) {
    constexpr std::string_view others = "!#$%&'*+-.^_`|~";
    return std::isalnum(c) || others.find(static_cast<char>(c)) != std::string_view::npos;
}

// Headers the shell writes itself from what it serves: a second value would contradict it.
constexpr std::array<std::string_view, 5> shell_headers = {
    "content-type", "content-length", "content-encoding", "transfer-encoding", "connection"};

std::optional<std::string> servable_headers(const json& value, KeyPlace) {
    std::vector<std::string> seen;
    for (const auto& [name, text] : value.items()) {
        if (name.empty() || !std::ranges::all_of(name, [](char c) {
                return token_character(static_cast<unsigned char>(c));
            }))
            return "\"" + name + "\" is not a header name";
        const auto folded = lower(name);
        if (std::ranges::find(shell_headers, folded) != shell_headers.end())
            return "\"" + name + "\" is set by the shell from what it serves";
        if (std::ranges::find(seen, folded) != seen.end()) return "\"" + name + "\" is given twice";
        seen.push_back(folded);
        const auto line = text.get<std::string>();
        if (std::ranges::any_of(line, [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return (u < 0x20 && u != '\t') || u == 0x7f;
            }))
            return "the value of \"" + name + "\" holds a control character";
    }
    return std::nullopt;
}

constexpr auto honoured = Support::honoured;
constexpr auto one_value = Support::one_value;

// Keys every target treats alike.
constexpr KeySupport shared_rows[] = {
    {"windows.label", honoured, "", "names the window to the capability set", unique_label},
    {"windows.create", honoured, "", "windows with false are not created at start-up"},
    {"windows.url", honoured, "", "the first page the web view loads"},
    {"windows.title", honoured, "", "the window's caption"},
    {"windows.width", honoured, "", "the initial size"},
    {"windows.height", honoured, "", "the initial size"},
    {"windows.minWidth", honoured, "", "a size hint the window manager enforces"},
    {"windows.minHeight", honoured, "", "a size hint the window manager enforces"},
    {"windows.maxWidth", honoured, "", "a size hint the window manager enforces"},
    {"windows.maxHeight", honoured, "", "a size hint the window manager enforces"},
    {"windows.x", honoured, "", "the initial position, with y", with_y},
    {"windows.y", honoured, "", "the initial position, with x", with_x},
    {"windows.center", honoured, "", "centred on the screen when there is no position"},
    {"windows.resizable", honoured, "", "a fixed-size window"},
    {"windows.maximizable", honoured, "", "the window manager's maximise function"},
    {"windows.minimizable", honoured, "", "the window manager's minimise function"},
    {"windows.decorations", honoured, "", "the window manager's frame"},
    {"windows.shadow", one_value, "true",
     "the window manager draws the shadow of a window; the shell cannot take it away"},
    {"windows.visible", honoured, "", "shown at start-up or not"},
    {"windows.focus", honoured, "", "takes the focus when shown"},
    {"windows.maximized", honoured, "", "starts maximised"},
    {"windows.alwaysOnTop", honoured, "", "kept above other windows"},
    {"windows.skipTaskbar", honoured, "", "left out of the task bar"},
    {"windows.titleBarStyle", one_value, "\"visible\"",
     "the window manager draws the title bar; it cannot be made transparent or overlaid"},
    {"windows.backgroundColor", honoured, "",
     "the window and its web view show it before the page paints", opaque_unless_transparent},
    {"windows.dataStoreIdentifier", one_value, "null", "a data store is a macOS web view's"},
    {"windows.trafficLightPosition", one_value, "null", "a macOS title-bar setting"},
    {"windows.tabbingIdentifier", one_value, "null", "a macOS window-tabbing setting"},
    {"windows.activityName", one_value, "null", "a mobile platform's setting"},
    {"windows.createdByActivityName", one_value, "null", "a mobile platform's setting"},
    {"windows.requestedBySceneIdentifier", one_value, "null", "a mobile platform's setting"},
    {"security.csp", one_value, "null",
     "the build step computes no hashes of inline scripts and styles, so a policy would block "
     "the pages"},
    {"security.devCsp", one_value, "null",
     "the build step computes no hashes of inline scripts and styles, so a policy would block "
     "the pages"},
    {"security.freezePrototype", honoured, "",
     "Object.prototype is frozen before the page's own script runs"},
    {"security.dangerousDisableAssetCspModification", honoured, "",
     "the shell never adds a policy to served pages"},
    {"security.assetProtocol.enable", one_value, "false",
     "the app scheme answers from the asset table only; files from disk are served through the "
     "fs service's path scope"},
    {"security.assetProtocol.scope", one_value, "[]",
     "no files are served from disk through an address, so a scope would grant nothing"},
    {"security.pattern", one_value, "\"brownfield\"",
     "no isolation frame is put between the page and the command bridge"},
    {"security.headers", honoured, "", "added to every response of the app's own content",
     servable_headers},
    {"security.capabilities", one_value, "[]",
     "the capability files given to the build step are granted as a whole"},
    {"withGlobalApi", one_value, "false",
     "pages reach commands through the command bridge only; no global API object is injected"},
    {"trayIcon", one_value, "false", "there is no tray service"},
    {"macOSPrivateApi", one_value, "false", "a macOS setting"},
    {"enableGtkAppId", one_value, "false",
     "the runtime registers no GTK application, which would need a session bus and make the app "
     "single-instance"},
};

// Linux: GTK 3 windows holding WebKitGTK web views.
constexpr KeySupport linux_rows[] = {
    {"windows.closable", honoured, "", "the window manager's close function"},
    {"windows.focusable", honoured, "", "accepts the input focus"},
    {"windows.fullscreen", honoured, "", "starts fullscreen"},
    {"windows.transparent", honoured, "", "drawn with an alpha channel where one exists"},
    {"windows.alwaysOnBottom", honoured, "", "kept below other windows"},
    {"windows.visibleOnAllWorkspaces", honoured, "", "shown on every workspace"},
    {"windows.contentProtected", one_value, "false",
     "an X11 window cannot be kept out of screen captures"},
    {"windows.dragDropEnabled", honoured, "",
     "true: files dragged from other programs reach the page; false: the window takes no drops"},
    {"windows.zoomHotkeysEnabled", honoured, "", "Ctrl with +, - and 0 zoom the page"},
    {"windows.javascriptDisabled", honoured, "", "page script does not run"},
    {"windows.allowLinkPreview", one_value, "false",
     "the Linux web view has no link previews to turn on"},
    {"windows.generalAutofillEnabled", one_value, "false",
     "the Linux web view has no form autofill to turn on"},
    {"windows.incognito", honoured, "", "the web view keeps no browsing data"},
    {"windows.browserExtensionsEnabled", one_value, "false",
     "the Linux web view runs no browser extensions"},
    {"windows.useHttpsScheme", one_value, "false",
     "the Linux runtime serves the app's pages on its own scheme, never under http or https"},
    {"windows.scrollBarStyle", one_value, "\"standard\"",
     "the Linux web view draws its own scroll bars only"},
    {"windows.theme", honoured, "", "the light or dark variant, for GTK and the page", one_theme},
    {"windows.userAgent", honoured, "", "the web view's user agent"},
    {"windows.additionalBrowserArgs", one_value, "null",
     "the Linux web view takes no browser command-line arguments"},
    {"windows.proxyUrl", one_value, "null",
     "the Linux runtime sends every request of its web views directly"},
    {"windows.devtools", honoured, "", "the web inspector can be opened"},
    {"windows.dataDirectory", one_value, "null",
     "all windows share one web context whose data lives below the app's local data directory"},
    {"windows.windowClassname", honoured, "", "the window's X11 class (WM_CLASS)"},
    {"windows.parent", honoured, "", "kept above the named window, as its dialog", earlier_window},
    {"windows.preventOverflow", one_value, "null",
     "the Linux runtime leaves the window's placement to the window manager"},
    {"windows.windowEffects", one_value, "null", "window effects are Windows' and macOS's"},
    {"windows.backgroundThrottling", one_value, "null",
     "the Linux web view's timer throttling cannot be set"},
};

// Windows: Win32 windows holding the web-view runtime's controller.
constexpr KeySupport windows_rows[] = {
    {"windows.closable", one_value, "true",
     "the Windows runtime keeps every window's close function"},
    {"windows.focusable", one_value, "true", "every Windows window of the shell takes the focus"},
    {"windows.fullscreen", one_value, "false", "the Windows runtime starts no window fullscreen"},
    {"windows.transparent", one_value, "false",
     "the Windows runtime draws its windows without an alpha channel"},
    {"windows.alwaysOnBottom", one_value, "false",
     "the Windows runtime keeps no window below the others"},
    {"windows.visibleOnAllWorkspaces", one_value, "false",
     "a Windows window lives on the virtual desktop it opened on"},
    {"windows.contentProtected", one_value, "false",
     "the Windows runtime leaves windows in screen captures"},
    {"windows.dragDropEnabled", one_value, "true",
     "the Windows web view takes files dragged from other programs"},
    {"windows.zoomHotkeysEnabled", honoured, "", "Ctrl with +, - and 0 or the wheel zoom the page"},
    {"windows.javascriptDisabled", honoured, "", "page script does not run"},
    {"windows.allowLinkPreview", one_value, "false", "the Windows web view shows no link previews"},
    {"windows.generalAutofillEnabled", one_value, "true",
     "the Windows web view keeps its form autofill"},
    {"windows.incognito", one_value, "false",
     "the Windows web view keeps its browsing data below the app's local data directory"},
    {"windows.browserExtensionsEnabled", one_value, "false",
     "the Windows web view runs no browser extensions"},
    {"windows.useHttpsScheme", one_value, "false",
     "the Windows runtime serves the app's pages at http://windhover.localhost"},
    {"windows.scrollBarStyle", one_value, "\"standard\"",
     "the Windows web view draws its standard scroll bars"},
    {"windows.theme", one_value, "null",
     "the Windows runtime follows the system's light or dark setting"},
    {"windows.userAgent", one_value, "null", "the Windows web view sends its own user agent"},
    {"windows.additionalBrowserArgs", one_value, "null",
     "the Windows runtime starts its browser process without extra arguments"},
    {"windows.proxyUrl", one_value, "null",
     "the Windows web view uses the system's proxy settings"},
    {"windows.devtools", honoured, "", "the runtime's developer tools can be opened"},
    {"windows.dataDirectory", one_value, "null",
     "all windows share one browser process whose data lives below the app's local data "
     "directory"},
    {"windows.windowClassname", one_value, "null",
     "the Windows runtime registers one window class of its own"},
    {"windows.parent", one_value, "null", "the Windows runtime makes only top-level windows"},
    {"windows.preventOverflow", one_value, "null",
     "the Windows runtime places a window where the configuration or the centring puts it"},
    {"windows.windowEffects", one_value, "null",
     "the Windows runtime applies no window effects (Mica, acrylic, blur)"},
    {"windows.backgroundThrottling", one_value, "null",
     "the Windows web view's timer throttling is the runtime's own"},
};

std::span<const KeySupport> target_rows(Target target) {
    switch (target) {
        case Target::gtk_linux:
            return linux_rows;
        case Target::win32:
            return windows_rows;
    }
    return {};
}

const KeySupport* row_for(Target target, std::string_view key) {
    for (const auto rows : {std::span<const KeySupport>(shared_rows), target_rows(target)}) {
        const auto it = std::ranges::find(rows, key, &KeySupport::key);
        if (it != rows.end()) return &*it;
    }
    return nullptr;
}

std::string joined(std::string_view left, std::string_view right) {
    return left.empty() ? std::string(right) : std::string(left) + "." + std::string(right);
}

const Field* field_of(const Schema& schema, std::string_view key) {
    const auto it = std::ranges::find(schema.fields, key, &Field::key);
    return it == schema.fields.end() ? nullptr : &*it;
}

// `key` is the table's name of the member, `path` the file's ("app.windows[0].shadow").
std::expected<void, std::string> check_value(Target target, const std::string& key,
                                             const std::string& path, const json& value,
                                             KeyPlace place) {
    const auto* row = row_for(target, key);
    if (row == nullptr)
        return std::unexpected("\"" + path +
                               "\" has no row in the build step's table of what the runtime "
                               "honours, so it would be ignored");
    if (row->support == Support::one_value) {
        if (value.is_null() || value == json::parse(row->value)) return {};
        return std::unexpected("\"" + path + "\" cannot be " + value.dump() + ": " +
                               std::string(row->how) + " (only " + std::string(row->value) +
                               " is honoured)");
    }
    if (row->check)
        if (const auto refused = row->check(value, place))
            return std::unexpected("\"" + path + "\" cannot be " + value.dump() + ": " + *refused);
    return {};
}

std::expected<void, std::string> check_record(Target target, const Schema& schema,
                                              const json& record, const std::string& key,
                                              const std::string& path, const json& app) {
    for (const auto& [name, value] : record.items()) {
        const auto* field = field_of(schema, name);
        const auto member_key = joined(key, name);
        const auto member_path = path + "." + name;
        if (field != nullptr && field->kind == Kind::object) {
            if (auto ok = check_record(target, *field->schema, value, member_key, member_path, app);
                !ok)
                return ok;
        } else if (field != nullptr && field->kind == Kind::object_list) {
            for (std::size_t i = 0; i < value.size(); ++i)
                if (auto ok = check_record(target, *field->schema, value[i], member_key,
                                           member_path + "[" + std::to_string(i) + "]", app);
                    !ok)
                    return ok;
        } else if (auto ok = check_value(target, member_key, member_path, value, {record, app});
                   !ok) {
            return ok;
        }
    }
    return {};
}

}  // namespace

std::vector<KeySupport> runtime_support(Target target) {
    std::vector<KeySupport> rows(std::begin(shared_rows), std::end(shared_rows));
    const auto own = target_rows(target);
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

std::expected<void, std::string> check_runtime_support(const json& app, Target target) {
    const auto* app_field = field_of(config_schema, "app");
    return check_record(target, *app_field->schema, app, "", "app", app);
}

}  // namespace codegen
