#pragma once
// The one door between the shell and a platform: windows, web views, the event loop, the app
// scheme, the bridge transport and native dialogs. Nothing above this includes a platform header.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "windhover/authority.hpp"
#include "windhover/base_directory.hpp"
#include "windhover/config.hpp"
#include "windhover/dialogs.hpp"
#include "windhover/icon.hpp"

namespace windhover {

// A call as it arrived from a web view; the window label and origin are what the native side
// saw, never what the message claims.
struct IncomingMessage {
    std::string window;
    std::string webview;
    Origin origin = Origin::local;
    std::string url;
    std::string text;
    std::function<void(std::string reply)> reply;  // once, on the event loop
};

struct SchemeRequest {
    std::string webview;  // label of the requesting web view
    std::string method;
    std::string path;  // the address's path, "/" first
};

struct SchemeResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::uint8_t> body;
    std::span<const HttpHeader> headers{};  // added to the response; borrowed from the context
};

// What the runtime reports to the application.
class RuntimeEvents {
  public:
    virtual ~RuntimeEvents() = default;
    virtual void on_message(IncomingMessage message) = 0;
    virtual SchemeResponse on_scheme_request(const SchemeRequest& request) = 0;
};

// The page setup of every web view: scripts run before the page's own, in the app's own
// content only.
struct PageSetup {
    std::string startup_script;
};

struct Size {
    double width = 0, height = 0;
};
struct Position {
    double x = 0, y = 0;
};

struct WindowState {
    std::string title;
    Position inner_position, outer_position;
    Size inner_size, outer_size;
    double scale_factor = 1;
    bool fullscreen = false, minimized = false, maximized = false, focused = false,
         decorated = true, resizable = true, visible = true, enabled = true, always_on_top = false;
    std::optional<Theme> theme;
};

enum class WindowAction { close, toggle_maximize };

class Runtime {
  public:
    // Creates the event loop on the calling thread, which must be the process's main thread.
    [[nodiscard]] static std::expected<std::unique_ptr<Runtime>, std::string> create(
        RuntimeEvents& events, std::string_view identifier);

    virtual ~Runtime() = default;

    virtual void set_default_icon(const Icon& icon) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> create_window(const WindowConfig& window,
                                                                         const PageSetup& page) = 0;

    // Runs the loop until the last window is gone (status 0) or quit() is called.
    [[nodiscard]] virtual int run() = 0;
    virtual void quit(int status) = 0;
    virtual void post(std::function<void()> task) = 0;

    [[nodiscard]] virtual Dialogs& dialogs() = 0;
    [[nodiscard]] virtual std::expected<std::filesystem::path, std::string> directory(
        BaseDirectory which) const = 0;

    [[nodiscard]] virtual std::vector<std::string> window_labels() const = 0;
    [[nodiscard]] virtual std::optional<WindowState> window_state(std::string_view label) const = 0;
    virtual bool act(std::string_view label, WindowAction action) = 0;

    // The address a web view's app-relative url resolves to, e.g. "index.html".
    [[nodiscard]] virtual std::string app_url(std::string_view relative) const = 0;
};

}  // namespace windhover
