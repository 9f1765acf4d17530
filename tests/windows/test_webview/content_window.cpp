#include "content_window.hpp"

namespace test_webview {
namespace {

constexpr wchar_t content_class[] = L"TestWebViewContent";

bool accelerator(UINT message, WPARAM key) {
    if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) return true;
    return (GetKeyState(VK_CONTROL) & 0x8000) || key == VK_ESCAPE ||
           (key >= VK_F1 && key <= VK_F24);
}

LRESULT CALLBACK content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* events = reinterpret_cast<ContentEvents*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            if (events && accelerator(message, wparam) && events->offer(message, wparam, lparam))
                return 0;
            break;
        case WM_CONTEXTMENU:
            if (events) events->context_menu();
            return 0;
        case WM_CHAR:
            if (events) events->typed(static_cast<wchar_t>(wparam));
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

HWND make_content_window(HWND parent, ContentEvents* events) {
    WNDCLASSW description{};
    description.lpfnWndProc = content_procedure;
    description.lpszClassName = content_class;
    RegisterClassW(&description);
    RECT client{};
    GetClientRect(parent, &client);
    const HWND window =
        CreateWindowExW(0, content_class, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, client.right,
                        client.bottom, parent, nullptr, nullptr, nullptr);
    if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(events));
    return window;
}

}  // namespace test_webview
