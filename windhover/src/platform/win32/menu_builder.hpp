#pragma once
// A native menu made from a menu model (core/menu_model.hpp): the menu handle with its
// submenus, a command number for each item, the accelerator-table entries of the items'
// shortcuts, and the bitmaps of the icon items. The model stays the one truth: a menu that
// changed is built again.

#include <windows.h>

#include <expected>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/menu_model.hpp"
#include "platform/win32/handles.hpp"

namespace windhover::win32 {

enum class MenuShape { bar, popup };

struct BuiltMenu {
    MenuHandle menu;  // its submenus go with it
    // A menu shows its items' bitmaps but never frees them: they live as long as it.
    std::vector<BitmapHandle> bitmaps;
    // Command number n + 1 is items[n]; an item that sits in several places has one number.
    std::vector<std::shared_ptr<MenuNode>> items;
    std::vector<ACCEL> accelerators;  // of the enabled items whose shortcut Windows can take

    // The item with command number `command`, or null.
    [[nodiscard]] std::shared_ptr<MenuNode> item(UINT command) const;
    // The command number of `node`, or 0 when it is not in this menu.
    [[nodiscard]] UINT command(const MenuNode& node) const;
};

// The most items one menu may hold: a menu's command reaches its window in 16 bits.
inline constexpr std::size_t max_menu_items = 0xffff;

// Builds `model` (a Menu or a Submenu) as a menu bar or a pop-up menu; `icon_size` is the side
// of an icon item's bitmap in physical pixels.
[[nodiscard]] std::expected<BuiltMenu, std::string> build_menu(const MenuNode& model,
                                                               MenuShape shape, int icon_size);

// The text of an item as a Windows menu shows it: the model marks its mnemonic with "&" as
// Windows does, so the text stays as written; a shortcut follows after a tab.
[[nodiscard]] std::wstring menu_text(const MenuNode& node, bool with_shortcut);

}  // namespace windhover::win32
