#include "core/menu_model.hpp"

#include <algorithm>

namespace windhover {
namespace {

constexpr Choice<MenuKind> kind_names[] = {
    {"Menu", MenuKind::menu},     {"Submenu", MenuKind::submenu},
    {"MenuItem", MenuKind::item}, {"Check", MenuKind::check},
    {"Icon", MenuKind::icon},     {"Predefined", MenuKind::predefined},
};

struct Predefined {
    PredefinedItem item;
    std::string_view name;
    std::string_view text;
    std::string_view accelerator;
};

constexpr Predefined predefined_items[] = {
    {PredefinedItem::separator, "Separator", "", ""},
    {PredefinedItem::undo, "Undo", "&Undo", "Ctrl+Z"},
    {PredefinedItem::redo, "Redo", "&Redo", "Ctrl+Shift+Z"},
    {PredefinedItem::cut, "Cut", "Cu&t", "Ctrl+X"},
    {PredefinedItem::copy, "Copy", "&Copy", "Ctrl+C"},
    {PredefinedItem::paste, "Paste", "&Paste", "Ctrl+V"},
    {PredefinedItem::select_all, "SelectAll", "Select &All", "Ctrl+A"},
    {PredefinedItem::minimize, "Minimize", "Mi&nimize", ""},
    {PredefinedItem::maximize, "Maximize", "Ma&ximize", ""},
    {PredefinedItem::fullscreen, "Fullscreen", "&Full Screen", "F11"},
    {PredefinedItem::close_window, "CloseWindow", "&Close Window", "Ctrl+W"},
    {PredefinedItem::quit, "Quit", "&Quit", "Ctrl+Q"},
};

const Predefined& entry(PredefinedItem item) {
    return *std::ranges::find(predefined_items, item, &Predefined::item);
}

bool contains(const MenuNode& menu, const MenuNode& target) {
    if (&menu == &target) return true;
    return std::ranges::any_of(menu.items,
                               [&](const auto& child) { return contains(*child, target); });
}

// Appends a node made for it; only for menus built here, whose nodes are all new.
void adopt(const std::shared_ptr<MenuNode>& menu, std::shared_ptr<MenuNode> item) {
    item->parent = menu;
    menu->items.push_back(std::move(item));
}

}  // namespace

std::string_view kind_name(MenuKind kind) {
    return std::ranges::find(kind_names, kind, &Choice<MenuKind>::value)->name;
}

std::span<const Choice<MenuKind>> choices(MenuKind) {
    return kind_names;
}

std::optional<PredefinedItem> predefined_named(std::string_view name) {
    const auto it = std::ranges::find(predefined_items, name, &Predefined::name);
    if (it == std::end(predefined_items)) return std::nullopt;
    return it->item;
}

std::string_view predefined_name(PredefinedItem item) {
    return entry(item).name;
}
std::string_view predefined_text(PredefinedItem item) {
    return entry(item).text;
}

std::optional<Accelerator> predefined_accelerator(PredefinedItem item) {
    const auto text = entry(item).accelerator;
    if (text.empty()) return std::nullopt;
    auto parsed = parse_accelerator(text);
    return parsed ? std::optional(*parsed) : std::nullopt;
}

std::size_t node_bytes(const MenuNode& node) {
    return sizeof(MenuNode) + node.id.size() + node.text.size() +
           node.items.size() * sizeof(std::shared_ptr<MenuNode>);
}

Expected<void> insert_items(const std::shared_ptr<MenuNode>& into, std::size_t position,
                            std::span<const std::shared_ptr<MenuNode>> items) {
    if (!holds_items(*into))
        return bad_argument("a " + std::string(kind_name(into->kind)) + " holds no items");
    if (position > into->items.size())
        return bad_argument("position " + std::to_string(position) +
                            " is past the end of a menu of " + std::to_string(into->items.size()) +
                            " items");
    for (auto item = items.begin(); item != items.end(); ++item) {
        if (!*item) return bad_argument("no item given");
        if ((*item)->kind == MenuKind::menu)
            return bad_argument("a Menu cannot go inside another menu; make it a Submenu");
        if (contains(**item, *into)) return bad_argument("a menu cannot contain itself");
        if (!(*item)->parent.expired() || std::find(items.begin(), item, *item) != item)
            return refused("item " + std::to_string((*item)->rid) +
                           " has its place in a menu already; an item has one place, so "
                           "remove it from there or make another");
    }
    for (const auto& item : items) item->parent = into;
    into->items.insert(into->items.begin() + static_cast<std::ptrdiff_t>(position), items.begin(),
                       items.end());
    return {};
}

std::shared_ptr<MenuNode> remove_item_at(MenuNode& from, std::size_t position) {
    if (position >= from.items.size()) return nullptr;
    auto removed = std::move(from.items[position]);
    from.items.erase(from.items.begin() + static_cast<std::ptrdiff_t>(position));
    removed->parent.reset();
    return removed;
}

bool remove_item(MenuNode& from, const MenuNode& item) {
    const auto it =
        std::ranges::find_if(from.items, [&](const auto& child) { return child.get() == &item; });
    if (it == from.items.end()) return false;
    remove_item_at(from, static_cast<std::size_t>(it - from.items.begin()));
    return true;
}

std::shared_ptr<MenuNode> default_menu(
    const std::function<std::shared_ptr<MenuNode>(MenuNode)>& make) {
    const auto predefined = [&](PredefinedItem item) {
        return make(MenuNode{.kind = MenuKind::predefined,
                             .text = std::string(predefined_text(item)),
                             .accelerator = predefined_accelerator(item),
                             .predefined = item});
    };
    const auto submenu = [&](std::string text, std::initializer_list<PredefinedItem> items) {
        auto node = make(MenuNode{.kind = MenuKind::submenu, .text = std::move(text)});
        for (const auto item : items) adopt(node, predefined(item));
        return node;
    };
    using enum PredefinedItem;
    auto menu = make(MenuNode{.kind = MenuKind::menu});
    adopt(menu, submenu("&File", {close_window, separator, quit}));
    adopt(menu, submenu("&Edit", {undo, redo, separator, cut, copy, paste, separator, select_all}));
    adopt(menu, submenu("&View", {fullscreen}));
    adopt(menu, submenu("&Window", {minimize, maximize}));
    return menu;
}

}  // namespace windhover
