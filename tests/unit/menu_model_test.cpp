// The menu model: what may go where, accelerators as page script writes them, and the default
// menu bar.
#include <gtest/gtest.h>

#include "core/menu_model.hpp"

namespace windhover {
namespace {

std::shared_ptr<MenuNode> node(MenuKind kind, std::string id = "") {
    return std::make_shared<MenuNode>(MenuNode{.kind = kind, .id = std::move(id)});
}

TEST(MenuModel, ItemsGoInOrderAtTheirPosition) {
    auto menu = node(MenuKind::menu);
    auto a = node(MenuKind::item, "a"), b = node(MenuKind::item, "b"),
         c = node(MenuKind::check, "c");
    ASSERT_TRUE(insert_items(menu, 0, std::vector{a, c}));
    ASSERT_TRUE(insert_items(menu, 1, std::vector{b}));
    ASSERT_EQ(menu->items, (std::vector{a, b, c}));
    EXPECT_TRUE(remove_item(*menu, *b));
    EXPECT_FALSE(remove_item(*menu, *b));
    EXPECT_EQ(menu->items, (std::vector{a, c}));
}

TEST(MenuModel, RefusesWhatCannotBeAndChangesNothingThen) {
    auto menu = node(MenuKind::menu), file = node(MenuKind::submenu),
         recent = node(MenuKind::submenu);
    auto item = node(MenuKind::item);
    ASSERT_TRUE(insert_items(menu, 0, std::vector{file}));
    ASSERT_TRUE(insert_items(file, 0, std::vector{recent}));

    const struct {
        const char* what;
        std::shared_ptr<MenuNode> into;
        std::size_t position;
        std::vector<std::shared_ptr<MenuNode>> items;
    } refused[] = {
        {"an item holds nothing", item, 0, {node(MenuKind::item)}},
        {"past the end", file, 2, {item}},
        {"a menu inside a menu", file, 0, {node(MenuKind::menu)}},
        {"a submenu inside itself", file, 0, {item, file}},
        {"a submenu inside its own child", recent, 0, {file}},
        {"no item", file, 0, {nullptr}},
        {"an item placed already", menu, 0, {recent}},
        {"one item twice", recent, 0, {item, item}},
    };
    for (const auto& [what, into, position, items] : refused) {
        const auto before = into->items;
        EXPECT_FALSE(insert_items(into, position, items)) << what;
        EXPECT_EQ(into->items, before) << what;
    }
}

// A native menu item has one parent: an item placed once is free again only once it is out.
TEST(MenuModel, AnItemHasOnePlaceAndIsFreeOnceOutOfIt) {
    auto menu = node(MenuKind::menu), edit = node(MenuKind::submenu), item = node(MenuKind::item);
    ASSERT_TRUE(insert_items(edit, 0, std::vector{item}));
    ASSERT_FALSE(insert_items(menu, 0, std::vector{item}));
    EXPECT_TRUE(remove_item(*edit, *item));
    ASSERT_TRUE(insert_items(menu, 0, std::vector{item}));
    EXPECT_EQ(remove_item_at(*menu, 0), item);
    EXPECT_EQ(remove_item_at(*menu, 0), nullptr);
    ASSERT_TRUE(insert_items(edit, 0, std::vector{item}));
    edit.reset();  // the submenu is gone, and its place with it
    EXPECT_TRUE(insert_items(menu, 0, std::vector{item}));
}

TEST(MenuModel, KindsAndPredefinedItemsByName) {
    for (const auto kind : {MenuKind::menu, MenuKind::submenu, MenuKind::item, MenuKind::check,
                            MenuKind::icon, MenuKind::predefined})
        EXPECT_EQ(std::ranges::find(choices(kind), kind_name(kind), &Choice<MenuKind>::name)->value,
                  kind);
    EXPECT_EQ(std::ranges::find(choices(MenuKind{}), "menuitem", &Choice<MenuKind>::name),
              choices(MenuKind{}).end());
    EXPECT_EQ(predefined_named("SelectAll"), PredefinedItem::select_all);
    EXPECT_FALSE(predefined_named("About"));
    EXPECT_EQ(to_string(*predefined_accelerator(PredefinedItem::copy)), "Ctrl+C");
}

TEST(MenuModel, DefaultMenuBarIsFileEditViewWindowOfPredefinedItems) {
    int made = 0;
    const auto menu = default_menu([&](MenuNode n) {
        ++made;
        return std::make_shared<MenuNode>(std::move(n));
    });
    ASSERT_EQ(menu->kind, MenuKind::menu);
    std::vector<std::string> titles;
    for (const auto& submenu : menu->items) {
        EXPECT_EQ(submenu->kind, MenuKind::submenu);
        EXPECT_FALSE(submenu->items.empty());
        titles.push_back(submenu->text);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Window"}));
    EXPECT_EQ(made, 1 + 4 + 3 + 8 + 1 + 2)
        << "every node is made through the callback, so each gets a number";
    for (const auto& submenu : menu->items)
        for (const auto& item : submenu->items)
            EXPECT_EQ(item->parent.lock(), submenu) << "its items have their place";
}

TEST(Accelerator, ParsesWhatPageScriptWrites) {
    const struct {
        const char* text;
        const char* canonical;
    } good[] = {
        {"CmdOrCtrl+Shift+S", "Ctrl+Shift+S"},
        {"ctrl+s", "Ctrl+S"},
        {"Alt+F4", "Alt+F4"},
        {"Super+Option+Enter", "Super+Alt+Enter"},
        {"Command+return", "Ctrl+Enter"},
        {"F24", "F24"},
        {"Ctrl++", "Ctrl+Plus"},
        {"Shift+pageup", "Shift+PageUp"},
        {"CommandOrControl+7", "Ctrl+7"},
    };
    for (const auto& [text, canonical] : good) {
        const auto parsed = parse_accelerator(text);
        ASSERT_TRUE(parsed) << text << ": " << parsed.error();
        EXPECT_EQ(to_string(*parsed), canonical) << text;
    }
    for (const char* bad : {"", "Ctrl+", "Hyper+S", "Ctrl+Ctrl+S", "Cmd+Ctrl+S", "F0", "F25", "F01",
                            "Ctrl+SS", "+", "Shift+\xc3\xa9"})
        EXPECT_FALSE(parse_accelerator(bad)) << bad;
}

}  // namespace
}  // namespace windhover
