#pragma once
// The Edit menu's items on Windows: the runtime has no call for "copy" or "paste" on its page, so
// an item presses its key for the page through the developer protocol, with the editing command
// the key stands for. The page gets the key as it would from the keyboard: a text field copies,
// and page script that takes the key itself (an editor's own undo) sees it and may take it.

#include <optional>
#include <string>
#include <vector>

#include "core/menu_model.hpp"

namespace windhover::win32::webview {

// The protocol method the key events go to.
inline constexpr wchar_t key_event_method[] = L"Input.dispatchKeyEvent";

// The parameters of the key's press and release, in the order they are sent; nothing for an item
// that edits nothing.
[[nodiscard]] std::optional<std::vector<std::string>> editing_key_events(PredefinedItem item);

}  // namespace windhover::win32::webview
