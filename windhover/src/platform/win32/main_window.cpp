#include "platform/win32/main_window.hpp"

#include <commctrl.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/win32/system/wide_text.hpp"

namespace windhover::win32 {
namespace {

constexpr wchar_t window_class[] = L"WindhoverWindow";
constexpr UINT_PTR limits_subclass = 1;
constexpr double default_dpi = 96;

// Functions of later systems, looked up so the executable still loads where they are missing.
template <class Function>
Function system_function(const wchar_t* module, const char* name) {
    const HMODULE loaded = GetModuleHandleW(module);
    if (!loaded) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

UINT dpi_of_window(HWND window) {
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto get = system_function<GetDpiForWindow>(L"user32.dll", "GetDpiForWindow");
    const UINT dpi = get ? get(window) : 0;
    return dpi ? dpi : static_cast<UINT>(default_dpi);
}

UINT dpi_of_monitor(HMONITOR monitor) {
    using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    const HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    UINT x = 0, y = 0;
    if (shcore) {
        const auto get = reinterpret_cast<GetDpiForMonitor>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        if (!get || FAILED(get(monitor, 0 /* effective DPI */, &x, &y))) x = 0;
        FreeLibrary(shcore);
    }
    if (x) return x;
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : static_cast<UINT>(default_dpi);
}

RECT adjusted(RECT rect, DWORD style, UINT dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust =
        system_function<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!adjust || !adjust(&rect, style, FALSE, 0, dpi)) AdjustWindowRectEx(&rect, style, FALSE, 0);
    return rect;
}

int physical(double logical, double scale) {
    return static_cast<int>(std::lround(logical * scale));
}

}  // namespace

std::optional<Theme> system_theme() {
    DWORD light = 1, size = sizeof light;
    if (RegGetValueW(
            HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return light ? Theme::light : Theme::dark;
}

namespace {

struct Limits {
    std::optional<double> min_width, min_height, max_width, max_height;
    WindowCallbacks callbacks;
};

// The window holds the keyboard focus only to give it to what it shows.
void hand_focus_on(HWND window, const Limits& limits) {
    const HWND focus = GetFocus();
    if (limits.callbacks.focus_arrived && (focus == window || !IsChild(window, focus)))
        limits.callbacks.focus_arrived(window);
}

LRESULT CALLBACK limits_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                  DWORD_PTR data) {
    auto* limits = reinterpret_cast<Limits*>(data);
    switch (message) {
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            const UINT dpi = dpi_of_window(window);
            const double scale = dpi / default_dpi;
            const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
            const auto outer = [&](double width, double height) {
                const RECT rect =
                    adjusted({0, 0, physical(width, scale), physical(height, scale)}, style, dpi);
                return POINT{rect.right - rect.left, rect.bottom - rect.top};
            };
            if (limits->min_width || limits->min_height) {
                const POINT size =
                    outer(limits->min_width.value_or(0), limits->min_height.value_or(0));
                if (limits->min_width) info->ptMinTrackSize.x = size.x;
                if (limits->min_height) info->ptMinTrackSize.y = size.y;
            }
            if (limits->max_width || limits->max_height) {
                const POINT size =
                    outer(limits->max_width.value_or(0), limits->max_height.value_or(0));
                if (limits->max_width) info->ptMaxTrackSize.x = size.x;
                if (limits->max_height) info->ptMaxTrackSize.y = size.y;
            }
            return 0;
        }
        case WM_DPICHANGED: {
            // The system suggests the rectangle that keeps the logical size on the new monitor.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            if (limits->callbacks.resized) limits->callbacks.resized(window);
            if (limits->callbacks.minimized)
                limits->callbacks.minimized(window, wparam == SIZE_MINIMIZED);
            break;
        case WM_MOVE:
            if (limits->callbacks.moved) limits->callbacks.moved(window);
            break;
        case WM_ACTIVATE: {
            const bool active = LOWORD(wparam) != WA_INACTIVE;
            if (limits->callbacks.focused) limits->callbacks.focused(window, active);
            // The default gives the focus to the window itself; it is passed on from there.
            const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
            if (active && !HIWORD(wparam)) hand_focus_on(window, *limits);
            return result;
        }
        case WM_SETFOCUS: {
            const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
            hand_focus_on(window, *limits);
            return result;
        }
        case WM_DESTROY:
            if (limits->callbacks.destroying) limits->callbacks.destroying(window);
            break;
        case WM_CLOSE:
            // Reported, and the window closes as asked.
            if (limits->callbacks.close_requested) limits->callbacks.close_requested(window);
            break;
        case WM_SETTINGCHANGE:
            // The system names the change of the apps' light or dark setting so.
            if (lparam &&
                std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) ==
                    L"ImmersiveColorSet" &&
                limits->callbacks.theme_changed)
                if (const auto theme = system_theme())
                    limits->callbacks.theme_changed(window, *theme);
            break;
        case WM_NCDESTROY: {
            const std::unique_ptr<Limits> owned(limits);
            RemoveWindowSubclass(window, &limits_procedure, limits_subclass);
            const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
            if (owned->callbacks.destroyed) owned->callbacks.destroyed(window);
            return result;
        }
        default:
            break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

bool register_class() {
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = DefWindowProcW;
    description.hInstance = GetModuleHandleW(nullptr);
    description.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    description.lpszClassName = window_class;
    return RegisterClassExW(&description) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

DWORD style_for(const WindowConfig& config) {
    DWORD style = config.decorations ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU : WS_POPUP;
    if (config.resizable) style |= WS_THICKFRAME;
    if (config.minimizable && config.decorations) style |= WS_MINIMIZEBOX;
    if (config.maximizable && config.resizable && config.decorations) style |= WS_MAXIMIZEBOX;
    return style;
}

}  // namespace

void become_dpi_aware() {
    using SetAwareness = BOOL(WINAPI*)(HANDLE);
    const auto set = system_function<SetAwareness>(L"user32.dll", "SetProcessDpiAwarenessContext");
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (set) set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));
}

double scale_for_monitor(HMONITOR monitor) {
    return dpi_of_monitor(monitor) / default_dpi;
}

RECT outer_rect_centred(double width, double height, const RECT& work_area, DWORD style, UINT dpi) {
    RECT rect = adjusted(
        {0, 0, static_cast<LONG>(std::lround(width)), static_cast<LONG>(std::lround(height))},
        style, dpi);
    const LONG outer_width = rect.right - rect.left, outer_height = rect.bottom - rect.top;
    const LONG left = work_area.left + (work_area.right - work_area.left - outer_width) / 2;
    const LONG top = work_area.top + (work_area.bottom - work_area.top - outer_height) / 2;
    return {left, top, left + outer_width, top + outer_height};
}

std::expected<HWND, std::string> create_main_window(const WindowConfig& config, HICON icon,
                                                    WindowCallbacks callbacks) {
    if (!register_class())
        return std::unexpected("cannot register the window class: " + error_text(GetLastError()));

    const HMONITOR monitor = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    const UINT dpi = dpi_of_monitor(monitor);
    const double scale = dpi / default_dpi;
    const DWORD style = style_for(config);
    RECT rect =
        outer_rect_centred(config.width * scale, config.height * scale, info.rcWork, style, dpi);
    if (!config.center && config.x && config.y) {
        const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
        rect.left = physical(*config.x, scale);
        rect.top = physical(*config.y, scale);
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    } else if (!config.center) {
        const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
        rect = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + width, CW_USEDEFAULT + height};
    }

    DWORD extended = 0;
    if (config.always_on_top) extended |= WS_EX_TOPMOST;
    if (config.skip_taskbar) extended |= WS_EX_TOOLWINDOW;
    const std::wstring title = widen(config.title);
    const HWND window = CreateWindowExW(extended, window_class, title.c_str(), style, rect.left,
                                        rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return std::unexpected("cannot create the window: " + error_text(GetLastError()));

    auto limits =
        std::make_unique<Limits>(Limits{config.min_width, config.min_height, config.max_width,
                                        config.max_height, std::move(callbacks)});
    if (!SetWindowSubclass(window, &limits_procedure, limits_subclass,
                           reinterpret_cast<DWORD_PTR>(limits.get()))) {
        DestroyWindow(window);
        return std::unexpected("cannot watch the window's size");
    }
    limits.release();  // the subclass owns it until WM_NCDESTROY

    if (icon) {
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    if (config.visible) {
        ShowWindow(window,
                   config.maximized ? SW_SHOWMAXIMIZED : (config.focus ? SW_SHOW : SW_SHOWNA));
        UpdateWindow(window);
    }
    return window;
}

}  // namespace windhover::win32
