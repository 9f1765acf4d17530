#pragma once
// The page's context menu as a desktop app offers it: the runtime's default menu without the
// items that take the page somewhere else, reload it (dropping what the user typed), open it or
// a link in another window, or save, print or share it; the editing items (cut, copy, paste,
// select all, undo, spelling) stay where text is edited.

#include "platform/win32/webview/interfaces.hpp"

namespace windhover::win32::webview {

// Takes those items out of the menu about to be shown, then the separators left with nothing to
// separate.
void trim_context_menu(ContextMenuItems& items);

}  // namespace windhover::win32::webview
