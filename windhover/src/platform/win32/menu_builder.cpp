#include "platform/win32/menu_builder.hpp"

#include <algorithm>

#include "platform/win32/accelerator_keys.hpp"
#include "platform/win32/menu_bitmap.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace windhover::win32 {
namespace {

bool is_separator(const MenuNode& node) {
    return node.kind == MenuKind::predefined && node.predefined == PredefinedItem::separator;
}

class Builder {
  public:
    Builder(MenuShape shape, int icon_size) : shape_(shape), icon_size_(icon_size) {}

    std::expected<BuiltMenu, std::string> build(const MenuNode& model) {
        if (!holds_items(model))
            return std::unexpected("a " + std::string(kind_name(model.kind)) +
                                   " cannot be shown as a menu; a Menu or Submenu can");
        MenuHandle menu(shape_ == MenuShape::bar ? CreateMenu() : CreatePopupMenu());
        if (!menu) return std::unexpected("cannot create a menu: " + error_text(GetLastError()));
        if (auto filled = fill(menu.get(), model, shape_ == MenuShape::bar); !filled)
            return std::unexpected(filled.error());
        built_.menu = std::move(menu);
        return std::move(built_);
    }

  private:
    std::expected<void, std::string> fill(HMENU menu, const MenuNode& container, bool top) {
        for (const auto& child : container.items)
            if (auto added = add(menu, child, top); !added) return added;
        return {};
    }

    std::expected<void, std::string> add(HMENU menu, const std::shared_ptr<MenuNode>& node,
                                         bool top) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        if (is_separator(*node)) {
            item.fMask = MIIM_FTYPE;
            item.fType = MFT_SEPARATOR;
            return insert(menu, item);
        }
        // A shortcut is written beside items in a drop-down, never in the bar itself.
        std::wstring text = menu_text(*node, !top);
        item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE;
        item.fType = MFT_STRING;
        item.dwTypeData = text.data();
        item.fState = (node->enabled ? MFS_ENABLED : MFS_DISABLED) |
                      (node->kind == MenuKind::check && node->checked ? MFS_CHECKED : 0);
        MenuHandle submenu;
        if (node->kind == MenuKind::submenu) {
            submenu.reset(CreatePopupMenu());
            if (!submenu)
                return std::unexpected("cannot create a menu: " + error_text(GetLastError()));
            if (auto filled = fill(submenu.get(), *node, false); !filled) return filled;
            item.fMask |= MIIM_SUBMENU;
            item.hSubMenu = submenu.get();
        } else {
            auto command = command_of(node);
            if (!command) return std::unexpected(command.error());
            item.fMask |= MIIM_ID;
            item.wID = *command;
            if (node->accelerator && node->enabled)
                if (auto entry = accelerator_entry(*node->accelerator, static_cast<WORD>(*command)))
                    built_.accelerators.push_back(*entry);
        }
        if (node->kind == MenuKind::icon && node->icon)
            if (auto bitmap = menu_bitmap(*node->icon, icon_size_)) {
                item.fMask |= MIIM_BITMAP;
                item.hbmpItem = bitmap.get();
                built_.bitmaps.push_back(std::move(bitmap));
            }
        if (auto inserted = insert(menu, item); !inserted) return inserted;
        (void)submenu.release();  // the menu holds it now, and destroys it with itself
        return {};
    }

    std::expected<void, std::string> insert(HMENU menu, const MENUITEMINFOW& item) {
        if (!InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &item))
            return std::unexpected("cannot add a menu item: " + error_text(GetLastError()));
        return {};
    }

    std::expected<UINT, std::string> command_of(const std::shared_ptr<MenuNode>& node) {
        if (const auto known = numbers_.find(node.get()); known != numbers_.end())
            return known->second;
        if (built_.items.size() >= max_menu_items)
            return std::unexpected("a menu of more than " + std::to_string(max_menu_items) +
                                   " items cannot be shown");
        built_.items.push_back(node);
        const auto command = static_cast<UINT>(built_.items.size());
        numbers_.emplace(node.get(), command);
        return command;
    }

    MenuShape shape_;
    int icon_size_;
    BuiltMenu built_;
    std::map<const MenuNode*, UINT> numbers_;
};

}  // namespace

std::shared_ptr<MenuNode> BuiltMenu::item(UINT command) const {
    return command >= 1 && command <= items.size() ? items[command - 1] : nullptr;
}

UINT BuiltMenu::command(const MenuNode& node) const {
    const auto it =
        std::ranges::find_if(items, [&](const auto& item) { return item.get() == &node; });
    return it == items.end() ? 0 : static_cast<UINT>(it - items.begin() + 1);
}

std::expected<BuiltMenu, std::string> build_menu(const MenuNode& model, MenuShape shape,
                                                 int icon_size) {
    return Builder(shape, icon_size).build(model);
}

std::wstring menu_text(const MenuNode& node, bool with_shortcut) {
    // A tab would split the item's own text into text and shortcut.
    std::wstring text = widen(node.text);
    std::ranges::replace(text, L'\t', L' ');
    if (with_shortcut && node.accelerator) text += L'\t' + accelerator_label(*node.accelerator);
    return text;
}

}  // namespace windhover::win32
