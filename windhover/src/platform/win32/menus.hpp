#pragma once
// Menus page script built, shown as Win32 menus: a window's menu bar with its accelerator table,
// and pop-up menus. Each window keeps the menus it shows and their command numbers; they are
// made afresh from the model when it changes, never while the user has a menu open.

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/menus.hpp"
#include "platform/platform.hpp"
#include "platform/win32/window_lookup.hpp"
#include "windhover/error.hpp"

namespace windhover::win32 {

// What the menus need of the platform's windows.
class MenuWindows : public WindowLookup {
  public:
    // Does what a predefined item does in window `label`, after its activation was reported.
    virtual void perform(std::string_view label, PredefinedItem item) = 0;
};

class Win32Menus final : public Menus {
  public:
    Win32Menus(PlatformEvents& events, MenuWindows& windows);
    Win32Menus(const Win32Menus&) = delete;
    Win32Menus& operator=(const Win32Menus&) = delete;
    // Takes its menus off the windows still open.
    ~Win32Menus() override;

    bool set_menu_bar(std::string_view label, std::shared_ptr<MenuNode> menu) override;
    [[nodiscard]] std::shared_ptr<MenuNode> menu_bar(std::string_view label) const override;
    void refresh_menus() override;
    // The menu shows once the loop has answered the call, as it would after a click.
    [[nodiscard]] Expected<void> popup_menu(std::string_view label, std::shared_ptr<MenuNode> menu,
                                            std::optional<Position> at) override;

    // A message the loop took from the queue: true when it was the shortcut of an item in the
    // menu bar of the window it was meant for, and that item has been activated.
    bool translate(MSG& message);

  private:
    struct WindowMenus;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                      UINT_PTR, DWORD_PTR data);

    WindowMenus& menus_of(HWND window, std::string_view label);
    [[nodiscard]] WindowMenus* find(HWND window) const;
    void rebuild(WindowMenus& menus);
    void show_popup(WindowMenus& menus);
    void activate(const std::shared_ptr<MenuNode>& node, const std::string& label);
    void forget(HWND window);

    PlatformEvents& events_;
    MenuWindows& windows_;
    std::map<HWND, std::unique_ptr<WindowMenus>> menus_;
};

}  // namespace windhover::win32
