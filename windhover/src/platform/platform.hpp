#pragma once
// The one door between the shell and a platform, as small interfaces: what every platform must
// have (the loop, windows, the bridge's transport, dialogs, directories) and the features
// (menus, displays and the pointer, image decoding, developer tools). A service takes only the
// interfaces it uses. Nothing above this includes a platform header.

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/page_session.hpp"
#include "core/web_policy.hpp"
#include "platform/devtools.hpp"
#include "platform/directories.hpp"
#include "platform/displays.hpp"
#include "platform/image_decoder.hpp"
#include "platform/loop.hpp"
#include "platform/menus.hpp"
#include "platform/transport.hpp"
#include "platform/windows.hpp"
#include "windhover/dialogs.hpp"
#include "windhover/error.hpp"
#include "windhover/icon.hpp"

namespace windhover {

// What a window went through, reported to the app's listeners.
enum class WindowEventKind { focus, theme, close_requested };
struct WindowEvent {
    std::string label;
    WindowEventKind kind = WindowEventKind::focus;
    bool focused = false;        // focus
    Theme theme = Theme::light;  // theme
};

// What the platform reports to the application, always on the event loop. Pages and their
// calls arrive through the page sessions (`PageEvents`).
class PlatformEvents : public PageEvents {
  public:
    // The app's own content at `path` ("/index.html"), or nothing.
    [[nodiscard]] virtual std::optional<Bytes> asset(std::string_view path) = 0;
    virtual void on_window_event(const WindowEvent&) {}
    virtual void on_menu_activated(const MenuActivation&) {}
};

struct PlatformOptions {
    // The app's reverse-domain identifier, which names its own directories.
    std::string_view identifier;
    // The product's name, as the desktop and screen readers name the running app.
    std::string_view name{};
    // What the web views may load, open and download; referred to for the platform's life.
    const WebPolicy* policy = nullptr;
};

class Platform {
  public:
    // Creates the event loop on the calling thread, which must be the process's main thread.
    // Fails, saying why, when the platform cannot show the app (no web-view runtime, no
    // display, the bridge's transport cannot be set up).
    [[nodiscard]] static Expected<std::unique_ptr<Platform>> create(PlatformEvents& events,
                                                                    const PlatformOptions& options);

    // The default window icon, decoded the platform's way: on Linux from the application icon's
    // PNG file, on Windows from the executable's own icon group (`png` unused). Any thread, before
    // a platform exists; every failure leaves the app without that icon, silently.
    [[nodiscard]] static std::optional<Icon> load_default_icon(std::span<const std::uint8_t> png);

    virtual ~Platform() = default;

    // Whether another instance of the app holds its profile and was asked to bring its windows
    // to the front: this one then opens nothing and its loop ends at once with status 0.
    [[nodiscard]] virtual bool handed_over() const = 0;

    [[nodiscard]] virtual Loop& loop() = 0;
    [[nodiscard]] virtual Windows& windows() = 0;
    [[nodiscard]] virtual Transport& transport() = 0;
    [[nodiscard]] virtual Dialogs& dialogs() = 0;
    [[nodiscard]] virtual Directories& directories() = 0;

    [[nodiscard]] virtual Menus& menus() = 0;
    [[nodiscard]] virtual Displays& displays() = 0;
    [[nodiscard]] virtual ImageDecoder& images() = 0;
    [[nodiscard]] virtual DevTools& devtools() = 0;
};

}  // namespace windhover
