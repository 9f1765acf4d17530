#include "platform/gtk/context_menu.hpp"

#include <algorithm>
#include <array>

namespace windhover::gtk {
namespace {

// The items that take the page somewhere else, or hand something to a download the shell
// refuses anyway.
constexpr std::array navigating = {
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
    WEBKIT_CONTEXT_MENU_ACTION_STOP,
    WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
};

bool navigates(WebKitContextMenuItem* item) {
    const auto action = webkit_context_menu_item_get_stock_action(item);
    return std::ranges::find(navigating, action) != navigating.end();
}

bool is_separator(WebKitContextMenuItem* item) {
    return webkit_context_menu_item_is_separator(item);
}

// Takes the navigating items out, then the separators left with nothing to separate: at either
// end, or next to another.
void trim(WebKitContextMenu* menu) {
    for (auto i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
        auto* item = webkit_context_menu_get_item_at_position(menu, i);
        if (navigates(item)) webkit_context_menu_remove(menu, item);
    }
    bool after_item = false;
    for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
        auto* item = webkit_context_menu_get_item_at_position(menu, i);
        if (is_separator(item) && !after_item) {
            webkit_context_menu_remove(menu, item);
            continue;
        }
        after_item = !is_separator(item);
        ++i;
    }
    if (const auto count = webkit_context_menu_get_n_items(menu); count > 0) {
        auto* last = webkit_context_menu_get_item_at_position(menu, count - 1);
        if (is_separator(last)) webkit_context_menu_remove(menu, last);
    }
}

// A menu left empty is not shown at all.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
    trim(menu);
    return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

void trim_context_menus(WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(&on_context_menu), nullptr);
}

}  // namespace windhover::gtk
