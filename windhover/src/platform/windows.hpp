#pragma once
// Top-level windows, each holding one web view, as the configuration describes them.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windhover/config.hpp"
#include "windhover/error.hpp"
#include "windhover/icon.hpp"

namespace windhover {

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

// The page setup of every web view: scripts run before the page's own, in the top frame of the
// app's own content only, after the transport has given that frame the bridge.
struct PageSetup {
    std::string startup_script;
};

class Windows {
  public:
    virtual ~Windows() = default;
    // The icon of every window made after it; an icon the platform cannot show is left out.
    virtual void set_default_icon(const Icon& icon) = 0;
    [[nodiscard]] virtual Expected<void> create_window(const WindowConfig& window,
                                                       const PageSetup& page) = 0;
    [[nodiscard]] virtual std::vector<std::string> window_labels() const = 0;
    [[nodiscard]] virtual std::optional<WindowState> window_state(std::string_view label) const = 0;
    virtual bool act(std::string_view label, WindowAction action) = 0;
    // The address a web view's app-relative url resolves to, e.g. "index.html".
    [[nodiscard]] virtual std::string app_url(std::string_view relative) const = 0;
};

}  // namespace windhover
