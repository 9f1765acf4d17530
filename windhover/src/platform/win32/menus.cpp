#include "platform/win32/menus.hpp"
#include "windhover/error.hpp"

#include <commctrl.h>

#include <cmath>
#include <utility>

#include "platform/win32/handles.hpp"
#include "platform/win32/main_window.hpp"
#include "platform/win32/menu_builder.hpp"

namespace windhover::win32 {
namespace {

constexpr UINT_PTR menus_subclass = 2;
// Shows the pop-up menu a call asked for, once that call has been answered.
constexpr UINT show_popup_message = WM_APP + 20;
// Builds the menu bar again after a menu loop, behind the command the loop may have posted.
constexpr UINT rebuild_message = WM_APP + 21;

// A command from a menu (0) or an accelerator (1); a control's notification says otherwise.
bool from_menu(WPARAM wparam, LPARAM lparam) {
    return lparam == 0 && HIWORD(wparam) <= 1;
}

// An icon item's side: a small icon at the window's scale.
int icon_size(HWND window) {
    return static_cast<int>(
        std::lround(16 * scale_for_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST))));
}

}  // namespace

struct Win32Menus::WindowMenus {
    HWND window;
    std::string label;
    std::shared_ptr<MenuNode> model{};  // the menu bar's
    BuiltMenu bar{};
    AcceleratorHandle accelerators{};
    // A pop-up menu waiting to be shown, and where (screen pixels); nothing means the pointer.
    std::optional<BuiltMenu> popup{};
    std::optional<POINT> popup_at{};
    // While a menu is open its handles must stay; a change then waits for it to close.
    bool in_menu_loop = false;
    bool stale = false;
};

Win32Menus::Win32Menus(PlatformEvents& events, MenuWindows& windows)
    : events_(events), windows_(windows) {}

Win32Menus::~Win32Menus() {
    for (const auto& [window, menus] : menus_) {
        RemoveWindowSubclass(window, &Win32Menus::procedure, menus_subclass);
        if (GetMenu(window) == menus->bar.menu.get()) SetMenu(window, nullptr);
    }
}

Win32Menus::WindowMenus* Win32Menus::find(HWND window) const {
    const auto it = menus_.find(window);
    return it == menus_.end() ? nullptr : it->second.get();
}

Win32Menus::WindowMenus& Win32Menus::menus_of(HWND window, std::string_view label) {
    if (auto* known = find(window)) {
        known->label = label;
        return *known;
    }
    auto& menus = *menus_
                       .emplace(window, std::make_unique<WindowMenus>(WindowMenus{
                                            .window = window, .label = std::string(label)}))
                       .first->second;
    SetWindowSubclass(window, &Win32Menus::procedure, menus_subclass,
                      reinterpret_cast<DWORD_PTR>(this));
    return menus;
}

void Win32Menus::forget(HWND window) {
    RemoveWindowSubclass(window, &Win32Menus::procedure, menus_subclass);
    menus_.erase(window);
}

bool Win32Menus::set_menu_bar(std::string_view label, std::shared_ptr<MenuNode> menu) {
    const HWND window = windows_.window(label);
    if (!window) return false;
    auto& menus = menus_of(window, label);
    menus.model = std::move(menu);
    rebuild(menus);
    return true;
}

std::shared_ptr<MenuNode> Win32Menus::menu_bar(std::string_view label) const {
    const auto* menus = find(windows_.window(label));
    return menus ? menus->model : nullptr;
}

void Win32Menus::refresh_menus() {
    for (const auto& [window, menus] : menus_)
        if (menus->model) rebuild(*menus);
}

void Win32Menus::rebuild(WindowMenus& menus) {
    if (menus.in_menu_loop) {
        menus.stale = true;
        return;
    }
    menus.stale = false;
    BuiltMenu built;
    if (menus.model)
        // A menu that cannot be built leaves the window without one rather than with an old one.
        if (auto made = build_menu(*menus.model, MenuShape::bar, icon_size(menus.window)))
            built = std::move(*made);
    AcceleratorHandle accelerators(
        built.accelerators.empty()
            ? nullptr
            : CreateAcceleratorTableW(built.accelerators.data(),
                                      static_cast<int>(built.accelerators.size())));
    // The new bar goes up before the old one is destroyed with its handle.
    SetMenu(menus.window, built.menu.get());
    DrawMenuBar(menus.window);
    menus.bar = std::move(built);
    menus.accelerators = std::move(accelerators);
}

Expected<void> Win32Menus::popup_menu(std::string_view label, std::shared_ptr<MenuNode> menu,
                                      std::optional<Position> at) {
    const HWND window = windows_.window(label);
    if (!window) return not_found(quoted("window", label));
    if (!IsWindowVisible(window)) return refused(quoted("window", label) + " is not on screen");
    if (!menu) return bad_argument("no menu given");
    auto built = build_menu(*menu, MenuShape::popup, icon_size(window));
    if (!built) return bad_argument(std::move(built.error()));
    std::optional<POINT> point;
    if (at) {
        const double scale = scale_for_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
        POINT client{static_cast<LONG>(std::lround(at->x * scale)),
                     static_cast<LONG>(std::lround(at->y * scale))};
        ClientToScreen(window, &client);
        point = client;
    }
    auto& menus = menus_of(window, label);
    // A later call takes the place of one not yet shown.
    menus.popup = std::move(*built);
    menus.popup_at = point;
    PostMessageW(window, show_popup_message, 0, 0);
    return {};
}

void Win32Menus::show_popup(WindowMenus& menus) {
    if (!menus.popup) return;
    if (menus.in_menu_loop) {
        // Only one menu is open at a time: the one open goes, and this one follows it.
        EndMenu();
        PostMessageW(menus.window, show_popup_message, 0, 0);
        return;
    }
    const HWND window = menus.window;
    const std::string label = menus.label;
    BuiltMenu popup = std::move(*std::exchange(menus.popup, std::nullopt));
    POINT at{};
    if (menus.popup_at) {
        at = *menus.popup_at;
    } else if (!GetCursorPos(&at)) {
        ClientToScreen(window, &at);  // no pointer: the content's top left corner
    }
    // The menu closes when the user clicks elsewhere only if its window is in front.
    SetForegroundWindow(window);
    const auto chosen = static_cast<UINT>(TrackPopupMenuEx(
        popup.menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, window, nullptr));
    PostMessageW(window, WM_NULL, 0, 0);
    if (const auto node = popup.item(chosen)) activate(node, label);
}

void Win32Menus::activate(const std::shared_ptr<MenuNode>& node, const std::string& label) {
    if (!node->enabled) return;
    if (node->kind == MenuKind::check) {
        node->checked = !node->checked;
        // Every bar that shows the item shows its mark as it is now.
        for (const auto& [window, menus] : menus_)
            if (const UINT command = menus->bar.command(*node))
                CheckMenuItem(menus->bar.menu.get(), command,
                              MF_BYCOMMAND | (node->checked ? MF_CHECKED : MF_UNCHECKED));
    }
    // The report first: a predefined item may close the window, and its menus with it.
    events_.on_menu_activated({node, label});
    if (node->kind == MenuKind::predefined) windows_.perform(label, node->predefined);
}

bool Win32Menus::translate(MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    const HWND root = GetAncestor(message.hwnd, GA_ROOT);
    const auto* menus = find(root);
    if (!menus || !menus->accelerators) return false;
    return TranslateAcceleratorW(root, menus->accelerators.get(), &message) != 0;
}

LRESULT CALLBACK Win32Menus::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR data) {
    auto& self = *reinterpret_cast<Win32Menus*>(data);
    auto* menus = self.find(window);
    if (!menus) return DefSubclassProc(window, message, wparam, lparam);
    switch (message) {
        case WM_COMMAND:
            if (!from_menu(wparam, lparam)) break;
            if (const auto node = menus->bar.item(LOWORD(wparam))) {
                const std::string label = menus->label;
                self.activate(node, label);
                return 0;
            }
            break;
        case WM_ENTERMENULOOP:
            menus->in_menu_loop = true;
            break;
        case WM_EXITMENULOOP:
            menus->in_menu_loop = false;
            if (menus->stale) PostMessageW(window, rebuild_message, 0, 0);
            break;
        case rebuild_message:
            if (menus->stale) self.rebuild(*menus);
            return 0;
        case show_popup_message:
            self.show_popup(*menus);
            return 0;
        case WM_DPICHANGED:
            if (menus->model) self.rebuild(*menus);  // icons at the new scale
            break;
        case WM_DESTROY:
            // The system destroys the menu of a window that goes; the handle lets go of it.
            if (GetMenu(window) == menus->bar.menu.get()) (void)menus->bar.menu.release();
            break;
        case WM_NCDESTROY: {
            const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
            self.forget(window);
            return result;
        }
        default:
            break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace windhover::win32
