// Menus of the Windows platform under wine on the test display: a real window's menu bar built
// from a menu model, items chosen with the keyboard through the system's own menu loop, the
// window's shortcuts through the accelerator table in the loop, check marks, a menu built
// again when its model changes (never while it is open), and pop-up menus.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "platform/win32/main_window.hpp"
#include "platform/win32/menus.hpp"

namespace {

using windhover::ErrorKind;
using windhover::MenuActivation;
using windhover::MenuKind;
using windhover::MenuNode;
using windhover::PredefinedItem;
using windhover::win32::Win32Menus;
using Node = std::shared_ptr<MenuNode>;

class Events final : public windhover::PlatformEvents {
  public:
    void on_call(windhover::bridge::Incoming, windhover::bridge::Reply) override {
        ADD_FAILURE() << "no page here";
    }
    void on_page_start(windhover::PageId, std::string) override {}
    void on_page_end(windhover::PageId) override {}
    std::optional<windhover::Bytes> asset(std::string_view) override { return std::nullopt; }
    void on_menu_activated(const MenuActivation& activation) override {
        activations.push_back(activation);
    }
    std::vector<MenuActivation> activations;
};

class Windows final : public windhover::win32::MenuWindows {
  public:
    HWND window(std::string_view label) const override {
        const auto it = windows.find(std::string(label));
        return it == windows.end() ? nullptr : it->second;
    }
    void perform(std::string_view label, PredefinedItem item) override {
        performed.emplace_back(std::string(label), item);
    }
    std::map<std::string, HWND> windows;
    std::vector<std::pair<std::string, PredefinedItem>> performed;
};

Node node(MenuNode value) {
    return std::make_shared<MenuNode>(std::move(value));
}

Node item(std::string id, std::string text, std::optional<std::string> shortcut = {}) {
    return node({.kind = MenuKind::item,
                 .id = std::move(id),
                 .text = std::move(text),
                 .accelerator = shortcut ? std::optional(*windhover::parse_accelerator(*shortcut))
                                         : std::nullopt});
}

Node submenu(std::string text, std::vector<Node> items) {
    return node({.kind = MenuKind::submenu, .text = std::move(text), .items = std::move(items)});
}

Node predefined(PredefinedItem which) {
    return node({.kind = MenuKind::predefined,
                 .text = std::string(windhover::predefined_text(which)),
                 .accelerator = windhover::predefined_accelerator(which),
                 .predefined = which});
}

// Keys pressed as a user presses them: through the system's input, to the window in front.
void press(std::initializer_list<std::vector<WORD>> chords) {
    std::vector<INPUT> strokes;
    const auto stroke = [&](WORD key, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        strokes.push_back(input);
    };
    for (const auto& chord : chords) {
        for (const WORD key : chord) stroke(key, false);
        for (auto key = chord.rbegin(); key != chord.rend(); ++key) stroke(*key, true);
    }
    SendInput(static_cast<UINT>(strokes.size()), strokes.data(), sizeof(INPUT));
}

// What the window's owner sees of the menus it opens: `on_open` runs once a menu of a loop is
// on screen and waiting for input, with the menu's own window.
struct MenuLoops {
    std::function<void(HWND)> on_open;
    int opened = 0, closed = 0;
    bool waiting = false;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                      UINT_PTR, DWORD_PTR data) {
        auto& self = *reinterpret_cast<MenuLoops*>(data);
        if (message == WM_ENTERMENULOOP) {
            ++self.opened;
            self.waiting = true;
        } else if (message == WM_EXITMENULOOP) {
            ++self.closed;
        } else if (message == WM_ENTERIDLE && wparam == MSGF_MENU && self.waiting) {
            self.waiting = false;
            if (self.on_open) self.on_open(reinterpret_cast<HWND>(lparam));
        }
        return DefSubclassProc(window, message, wparam, lparam);
    }
};

class Menus : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { windhover::win32::become_dpi_aware(); }

    void SetUp() override {
        auto made = windhover::win32::create_main_window(
            {.label = "main", .title = "Menus", .width = 480, .height = 320, .x = 60, .y = 60},
            nullptr, {});
        ASSERT_TRUE(made) << made.error();
        window = *made;
        windows.windows["main"] = window;
        SetWindowSubclass(window, &MenuLoops::procedure, 77, reinterpret_cast<DWORD_PTR>(&loops));
        SetForegroundWindow(window);
        ASSERT_TRUE(run_until([&] { return GetForegroundWindow() == window; }))
            << "the window never came to the front";
    }

    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
    }

    // Runs the thread's loop as the platform's does, shortcuts first, until `done`; false when
    // 20 seconds pass first.
    bool run_until(const std::function<bool()>& done) {
        const ULONGLONG give_up = GetTickCount64() + 20'000;
        while (!done()) {
            if (GetTickCount64() > give_up) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (menus.translate(message)) continue;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return true;
    }

    bool activated(std::size_t count) {
        return run_until([&] { return events.activations.size() >= count; });
    }

    // The File menu's item at `position` as Windows holds it.
    struct Shown {
        std::wstring text;
        UINT type = 0, state = 0;
        HMENU submenu = nullptr;
        HBITMAP bitmap = nullptr;
    };
    static Shown shown(HMENU menu, UINT position) {
        wchar_t text[128]{};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU | MIIM_BITMAP;
        info.dwTypeData = text;
        info.cch = 128;
        EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info)) << position;
        return {text, info.fType, info.fState & (MFS_CHECKED | MFS_DISABLED), info.hSubMenu,
                info.hbmpItem};
    }
    HMENU file_menu() const { return GetSubMenu(GetMenu(window), 0); }

    Events events;
    Windows windows;
    Win32Menus menus{events, windows};
    MenuLoops loops;
    HWND window = nullptr;

    // A half-transparent red icon, 2 x 2.
    std::shared_ptr<const windhover::Image> icon = std::make_shared<const windhover::Image>(
        windhover::Image{2, 2, {255, 0, 0, 128, 255, 0, 0, 128, 255, 0, 0, 128, 255, 0, 0, 128}});
    Node save = item("save", "&Save", "CmdOrCtrl+S");
    Node wrap = node({.kind = MenuKind::check,
                      .id = "wrap",
                      .text = "&Wrap lines",
                      .accelerator = *windhover::parse_accelerator("Ctrl+Shift+W")});
    Node exported = node({.kind = MenuKind::icon, .id = "export", .text = "&Export", .icon = icon});
    Node locked = node({.kind = MenuKind::item,
                        .id = "locked",
                        .text = "Locked",
                        .enabled = false,
                        .accelerator = *windhover::parse_accelerator("Ctrl+L")});
    Node research = item("rnd", "R&&D");
    Node one = item("one", "&One");
    Node copy = predefined(PredefinedItem::copy);
    Node bar =
        node({.kind = MenuKind::menu,
              .items = {submenu("&File", {save, wrap, predefined(PredefinedItem::separator),
                                          exported, locked, research, submenu("&Recent", {one})}),
                        submenu("&Edit", {copy})}});
};

TEST_F(Menus, TheMenuBarIsTheModel) {
    ASSERT_TRUE(menus.set_menu_bar("main", bar));
    EXPECT_EQ(menus.menu_bar("main"), bar);
    const HMENU native = GetMenu(window);
    ASSERT_TRUE(native);
    ASSERT_EQ(GetMenuItemCount(native), 2);
    EXPECT_EQ(shown(native, 0).text, L"&File");  // the mnemonic mark is Windows' own
    EXPECT_EQ(shown(native, 1).text, L"&Edit");
    EXPECT_EQ(shown(GetSubMenu(native, 1), 0).text, L"&Copy\tCtrl+C");

    struct Row {
        std::wstring text;
        UINT type, state;
        bool submenu, bitmap;
    };
    const Row rows[] = {
        {L"&Save\tCtrl+S", MFT_STRING, 0, false, false},
        {L"&Wrap lines\tCtrl+Shift+W", MFT_STRING, 0, false, false},
        {L"", MFT_SEPARATOR, 0, false, false},
        {L"&Export", MFT_STRING, 0, false, true},
        {L"Locked\tCtrl+L", MFT_STRING, MFS_DISABLED, false, false},
        {L"R&&D", MFT_STRING, 0, false, false},  // a literal "&", as written
        {L"&Recent", MFT_STRING, 0, true, false},
    };
    const HMENU file = file_menu();
    ASSERT_EQ(GetMenuItemCount(file), static_cast<int>(std::size(rows)));
    for (UINT i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const Shown item = shown(file, i);
        EXPECT_EQ(item.text, rows[i].text);
        EXPECT_EQ(item.type & MFT_SEPARATOR, rows[i].type & MFT_SEPARATOR);
        EXPECT_EQ(item.state, rows[i].state);
        EXPECT_EQ(item.submenu != nullptr, rows[i].submenu);
        EXPECT_EQ(item.bitmap != nullptr, rows[i].bitmap);
    }

    // The icon: a small icon's size at the window's scale, premultiplied blue-green-red-alpha.
    DIBSECTION bitmap{};
    ASSERT_EQ(GetObjectW(shown(file, 3).bitmap, sizeof bitmap, &bitmap), sizeof bitmap);
    const auto side = std::lround(16 * windhover::win32::scale_for_monitor(
                                           MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)));
    EXPECT_EQ(bitmap.dsBm.bmWidth, side);
    EXPECT_EQ(bitmap.dsBm.bmHeight, side);
    EXPECT_EQ(bitmap.dsBm.bmBitsPixel, 32);
    const auto* pixels = static_cast<const std::uint8_t*>(bitmap.dsBm.bmBits);
    ASSERT_TRUE(pixels);
    for (long i = 0; i < side * side; ++i) {
        ASSERT_EQ(pixels[i * 4 + 0], 0) << i;
        ASSERT_EQ(pixels[i * 4 + 1], 0) << i;
        ASSERT_EQ(pixels[i * 4 + 2], 128) << i;
        ASSERT_EQ(pixels[i * 4 + 3], 128) << i;
    }

    EXPECT_FALSE(menus.set_menu_bar("nowhere", bar));
    EXPECT_EQ(menus.menu_bar("nowhere"), nullptr);
    ASSERT_TRUE(menus.set_menu_bar("main", nullptr));
    EXPECT_EQ(GetMenu(window), nullptr);
    EXPECT_EQ(menus.menu_bar("main"), nullptr);
}

TEST_F(Menus, AnItemChosenWithTheKeyboardReachesTheEvents) {
    ASSERT_TRUE(menus.set_menu_bar("main", bar));
    struct Case {
        const char* name;
        std::vector<WORD> keys;  // once the File menu is open
        Node chosen;
    };
    const Case cases[] = {
        {"by its mnemonic", {'S'}, save},
        // "R" opens Recent: "R&&D" has no mnemonic letter.
        {"in a submenu", {'R', 'O'}, one},
        {"with the arrow keys", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, research},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.activations.clear();
        loops.on_open = [&](HWND) {
            for (const WORD key : c.keys) press({{key}});
        };
        press({{VK_MENU, 'F'}});  // Alt+F opens File
        ASSERT_TRUE(activated(1));
        EXPECT_EQ(events.activations[0].item, c.chosen);
        EXPECT_EQ(events.activations[0].window, "main");
        EXPECT_TRUE(windows.performed.empty());
    }
}

TEST_F(Menus, TheWindowsShortcutsActivateTheirItems) {
    ASSERT_TRUE(menus.set_menu_bar("main", bar));
    press({{VK_CONTROL, 'S'}});
    ASSERT_TRUE(activated(1));
    EXPECT_EQ(events.activations[0].item, save);
    EXPECT_EQ(events.activations[0].window, "main");

    // A disabled item's shortcut does nothing: the next one is the only one reported.
    press({{VK_CONTROL, 'L'}, {VK_CONTROL, 'C'}});
    ASSERT_TRUE(activated(2));
    EXPECT_EQ(events.activations[1].item, copy);
    // A predefined item does its work after it was reported.
    ASSERT_EQ(windows.performed.size(), 1u);
    EXPECT_EQ(windows.performed[0], std::pair(std::string("main"), PredefinedItem::copy));
    EXPECT_EQ(events.activations.size(), 2u);
}

TEST_F(Menus, ACheckItemTogglesInTheModelAndInTheMenu) {
    ASSERT_TRUE(menus.set_menu_bar("main", bar));
    for (const bool checked : {true, false}) {
        SCOPED_TRACE(checked);
        const auto before = events.activations.size();
        press({{VK_CONTROL, VK_SHIFT, 'W'}});
        ASSERT_TRUE(activated(before + 1));
        EXPECT_EQ(events.activations.back().item, wrap);
        EXPECT_EQ(wrap->checked, checked);  // already so when the event is reported
        EXPECT_EQ(shown(file_menu(), 1).state, checked ? UINT{MFS_CHECKED} : 0u);
    }
}

TEST_F(Menus, AChangedModelIsShownOnceTheMenuIsClosed) {
    ASSERT_TRUE(menus.set_menu_bar("main", bar));
    const HMENU first = GetMenu(window);
    HMENU while_open = nullptr;
    loops.on_open = [&](HWND) {
        save->text = "S&tore";
        save->accelerator = windhover::parse_accelerator("Ctrl+K").value();
        bar->items[0]->items.push_back(item("new", "&New"));
        menus.refresh_menus();
        while_open = GetMenu(window);  // the open menu keeps its handles
        press({{VK_ESCAPE}, {VK_ESCAPE}});
    };
    press({{VK_MENU, 'F'}});
    // The menu bar's own loop must be over too, or the shortcut below would reach the menu.
    ASSERT_TRUE(run_until([&] { return GetMenu(window) != first && loops.closed == 1; }));
    EXPECT_EQ(while_open, first);
    EXPECT_EQ(shown(file_menu(), 0).text, L"S&tore\tCtrl+K");
    EXPECT_EQ(GetMenuItemCount(file_menu()), 8);
    EXPECT_TRUE(events.activations.empty());

    press({{VK_CONTROL, 'K'}});
    ASSERT_TRUE(activated(1));
    EXPECT_EQ(events.activations[0].item, save);
}

TEST_F(Menus, APopUpMenuShowsWhereAskedAndReportsTheChoice) {
    const Node first = item("first", "&First"), second = item("second", "&Second", "Ctrl+2");
    const Node popup = node({.kind = MenuKind::menu, .items = {first, second}});
    RECT shown_at{};
    loops.on_open = [&](HWND menu) {
        GetWindowRect(menu, &shown_at);
        press({{VK_DOWN}, {VK_DOWN}, {VK_RETURN}});
    };
    ASSERT_TRUE(menus.popup_menu("main", popup, windhover::Position{20, 30}));
    EXPECT_EQ(loops.opened, 0);  // it shows once the call is answered
    ASSERT_TRUE(activated(1));
    EXPECT_EQ(events.activations[0].item, second);
    EXPECT_EQ(events.activations[0].window, "main");
    // Logical pixels from the content's top left corner.
    const double scale =
        windhover::win32::scale_for_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
    POINT expected{std::lround(20 * scale), std::lround(30 * scale)};
    ClientToScreen(window, &expected);
    EXPECT_EQ(shown_at.left, expected.x);
    EXPECT_EQ(shown_at.top, expected.y);
}

TEST_F(Menus, APopUpMenuAtThePointerClosedWithEscapeReportsNothing) {
    POINT pointer{0, 0};
    ClientToScreen(window, &pointer);
    pointer.x += 50;
    pointer.y += 40;
    SetCursorPos(pointer.x, pointer.y);
    RECT shown_at{};
    loops.on_open = [&](HWND menu) {
        GetWindowRect(menu, &shown_at);
        press({{VK_ESCAPE}});
    };
    const Node popup = node({.kind = MenuKind::submenu, .text = "&More", .items = {save}});
    ASSERT_TRUE(menus.popup_menu("main", popup, std::nullopt));
    ASSERT_TRUE(run_until([&] { return loops.closed == 1; }));
    EXPECT_EQ(shown_at.left, pointer.x);
    EXPECT_EQ(shown_at.top, pointer.y);
    // A choice is reported as the menu returns it, before the loop runs on.
    EXPECT_TRUE(events.activations.empty());
}

TEST_F(Menus, APopUpMenuNeedsAWindowOnScreenAndAMenu) {
    auto hidden = windhover::win32::create_main_window(
        {.label = "hidden", .title = "Hidden", .width = 100, .height = 100, .visible = false},
        nullptr, {});
    ASSERT_TRUE(hidden) << hidden.error();
    windows.windows["hidden"] = *hidden;
    const Node popup = node({.kind = MenuKind::menu, .items = {save}});
    struct Case {
        const char* window;
        Node menu;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"nowhere", popup, ErrorKind::not_found},
        {"hidden", popup, ErrorKind::refused},
        {"main", save, ErrorKind::bad_argument},  // a MenuItem is no menu to show
    };
    for (const auto& c : cases) {
        const auto shown = menus.popup_menu(c.window, c.menu, std::nullopt);
        ASSERT_FALSE(shown) << c.window;
        EXPECT_EQ(shown.error().kind, c.kind) << c.window << ": " << shown.error();
    }
    DestroyWindow(*hidden);
}

}  // namespace
