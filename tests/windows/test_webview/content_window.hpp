#pragma once
// The runtime's own window in the app's window, where the page is drawn and its keyboard input
// arrives: made as a child of the parent window when the controller is, placed at the web
// view's bounds, and destroyed by the controller's Close. A key the page would get is first
// offered to the app as an accelerator key, as the runtime does with keys held with Ctrl or Alt,
// the function keys and Escape; one the app does not take goes on as the window's default has
// it (Alt+F4 closes the top-level window). The characters typed are the page's text.

#include <windows.h>

#include <functional>

namespace test_webview {

struct ContentEvents {
    // A key press or release offered to the app: true when the app took it.
    std::function<bool(UINT message, WPARAM key, LPARAM flags)> offer;
    std::function<void(wchar_t)> typed;
    // The user asked for the page's context menu: a right-click, as the window's default turns
    // it into a context-menu message.
    std::function<void()> context_menu;
};

// The window, or null when the parent cannot hold one. `events` must outlive it.
HWND make_content_window(HWND parent, ContentEvents* events);

}  // namespace test_webview
