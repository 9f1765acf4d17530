#pragma once
// The page's right-click menu as a desktop app offers it: the engine's browser items that leave
// or reload the page (Back, Forward, Stop, Reload, opening or downloading what is under the
// pointer) are taken out, since a reload would drop whatever the user typed unasked; the editing
// items where text is edited (cut, copy, paste, select all, spelling) stay.

#include <webkit2/webkit2.h>

namespace windhover::gtk {

// Connects the trimming to `view`'s menu, before any other handler sees it.
void trim_context_menus(WebKitWebView* view);

}  // namespace windhover::gtk
