#pragma once
// Menus page script built (core/menu_model.hpp), shown by the platform: a window's menu bar and
// pop-up menus. Activations come back through PlatformEvents::on_menu_activated.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/menu_model.hpp"
#include "platform/windows.hpp"
#include "windhover/error.hpp"

namespace windhover {

// A menu item the user activated, in window `window`.
struct MenuActivation {
    std::shared_ptr<MenuNode> item;
    std::string window;
};

class Menus {
  public:
    virtual ~Menus() = default;
    // The menu bar of window `label` (null takes it away); false when there is no such window.
    virtual bool set_menu_bar(std::string_view label, std::shared_ptr<MenuNode> menu) = 0;
    [[nodiscard]] virtual std::shared_ptr<MenuNode> menu_bar(std::string_view label) const = 0;
    // A menu shown somewhere changed: show it as it is now.
    virtual void refresh_menus() = 0;
    // Pops `menu` up over window `label`, at `at` (logical pixels from the top left of the
    // window's content) or where the pointer is.
    [[nodiscard]] virtual Expected<void> popup_menu(std::string_view label,
                                                    std::shared_ptr<MenuNode> menu,
                                                    std::optional<Position> at) = 0;
};

}  // namespace windhover
