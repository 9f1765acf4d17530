#pragma once
// The one door between the shell and a platform: windows, web views, the event loop, the bridge's
// transport (its page-side half, bytes both ways, page identity), serving the app's own content,
// the navigation and download policy, and native dialogs. Nothing above this includes a platform
// header.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge.hpp"
#include "core/web_policy.hpp"
#include "windhover/authority.hpp"
#include "windhover/base_directory.hpp"
#include "windhover/config.hpp"
#include "windhover/dialogs.hpp"
#include "windhover/icon.hpp"
#include "windhover/page.hpp"

namespace windhover {

// What the runtime reports to the application, always on the event loop.
class RuntimeEvents {
public:
    virtual ~RuntimeEvents() = default;
    // A call from page script. The caller's window, web view, origin and page are what the
    // native side saw, never what the message claims; `reply` carries the answer back.
    virtual void on_call(bridge::Incoming call, bridge::Reply reply) = 0;
    // A page of the app's own content has loaded; its side of the transport holds `key` and
    // sends it with every call.
    virtual void on_page_start(PageId page, std::string key) = 0;
    // A page has gone: navigated away from, reloaded, or its window closed.
    virtual void on_page_end(PageId page) = 0;
    // The app's own content at `path` ("/index.html"), or nothing.
    [[nodiscard]] virtual std::optional<Bytes> asset(std::string_view path) = 0;
};

// The page setup of every web view: scripts run before the page's own, in the top frame of the
// app's own content only, after the runtime has given that frame the bridge.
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
    // Fails, saying why, when the bridge's transport cannot be set up.
    [[nodiscard]] static std::expected<std::unique_ptr<Runtime>, std::string> create(
        RuntimeEvents& events, std::string_view identifier, const WebPolicy& policy);

    virtual ~Runtime() = default;

    virtual void set_default_icon(const Icon& icon) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> create_window(
        const WindowConfig& window, const PageSetup& page) = 0;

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

    // Runs, in `page`, the callback page script registered under `callback`, with `payload` (a
    // JSON text). On the event loop; false when the page has gone.
    virtual bool call_back(PageId page, std::uint64_t callback, std::string payload) = 0;

    // The address a web view's app-relative url resolves to, e.g. "index.html".
    [[nodiscard]] virtual std::string app_url(std::string_view relative) const = 0;
};

}  // namespace windhover
