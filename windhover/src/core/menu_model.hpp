#pragma once
// Menus as page script builds them, before any platform shows them: a menu (a menu bar or a
// pop-up) holds submenus and items; a submenu holds items and further submenus. An item has one
// place, as a native menu item has one parent: what the toolkit builds is then one widget per
// node the page made and counted, however the page nests its submenus. No menu contains itself.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/accelerator.hpp"
#include "core/image.hpp"
#include "windhover/arguments.hpp"
#include "windhover/error.hpp"
#include "windhover/page.hpp"
#include "windhover/page_budget.hpp"

namespace windhover {

enum class MenuKind { menu, submenu, item, check, icon, predefined };

// Items whose work the shell does itself; activating one still reports it.
enum class PredefinedItem {
    separator,
    undo,
    redo,
    cut,
    copy,
    paste,
    select_all,
    minimize,
    maximize,
    fullscreen,
    close_window,
    quit
};

struct MenuNode {
    MenuKind kind = MenuKind::item;
    std::string id{};    // what an activation reports; the page's own or one the shell chose
    std::string text{};  // "&" marks the mnemonic letter, "&&" is a plain "&"
    bool enabled = true;
    bool checked = false;
    std::optional<Accelerator> accelerator{};
    std::shared_ptr<const Image> icon{};
    PredefinedItem predefined = PredefinedItem::separator;
    std::vector<std::shared_ptr<MenuNode>> items{};  // a menu's or submenu's
    PageId owner = 0;
    std::uint64_t rid = 0;  // its number in the owner's resource table
    // The menu or submenu it sits in, while that is there.
    std::weak_ptr<const MenuNode> parent{};
    // What the node makes the shell hold, counted against its page for as long as the node is
    // anywhere (a menu shown keeps its nodes whatever ids the page has closed).
    BudgetClaim claim{};
};

// What a node holds of its page's budget: itself, its texts, its place among its items.
[[nodiscard]] std::size_t node_bytes(const MenuNode& node);

[[nodiscard]] std::string_view kind_name(MenuKind kind);
// Page script names the kinds "Menu", "Submenu", "MenuItem", "Check", "Icon", "Predefined".
[[nodiscard]] std::span<const Choice<MenuKind>> choices(MenuKind);
[[nodiscard]] std::optional<PredefinedItem> predefined_named(std::string_view name);
[[nodiscard]] std::string_view predefined_name(PredefinedItem item);
[[nodiscard]] std::string_view predefined_text(PredefinedItem item);
[[nodiscard]] std::optional<Accelerator> predefined_accelerator(PredefinedItem item);

[[nodiscard]] inline bool holds_items(const MenuNode& node) {
    return node.kind == MenuKind::menu || node.kind == MenuKind::submenu;
}

// Puts `items` into `into` at `position`, in order. Refused as a whole: a container that holds
// no items, a position past the end, a menu put inside another, an item that would make a menu
// contain itself, or one that has its place already (in this list too).
[[nodiscard]] Expected<void> insert_items(const std::shared_ptr<MenuNode>& into,
                                          std::size_t position,
                                          std::span<const std::shared_ptr<MenuNode>> items);
// Takes `item` out of `from`, free to be placed again; false when it is not there.
bool remove_item(MenuNode& from, const MenuNode& item);
// Takes the item at `position` out of `from` and answers it; null past the end.
std::shared_ptr<MenuNode> remove_item_at(MenuNode& from, std::size_t position);

// The menu bar a desktop app usually starts from: File, Edit, View and Window, of predefined
// items. `make` creates each node (so the caller can number it).
[[nodiscard]] std::shared_ptr<MenuNode> default_menu(
    const std::function<std::shared_ptr<MenuNode>(MenuNode)>& make);

}  // namespace windhover
