#include "platform/win32/webview/context_menu.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/win32/webview/com.hpp"

namespace windhover::win32::webview {
namespace {

// The runtime's names for them: each item's English label in lower camel case.
constexpr std::array<std::wstring_view, 13> leaving = {
    L"back",
    L"forward",
    L"reload",
    L"saveAs",
    L"print",
    L"createQrCode",
    L"share",
    L"webCapture",
    L"openLinkInNewWindow",
    L"openLinkInNewTab",
    L"saveLinkAs",
    L"saveImageAs",
    L"saveMediaAs",
};

enum class Shape { leaving, separator, kept };

Shape shape_of(ContextMenuItems& items, UINT32 at) {
    Com<ContextMenuItem> item;
    if (FAILED(items.GetValueAtIndex(at, item.put())) || !item) return Shape::kept;
    auto kind = ContextMenuItemKind::command;
    if (SUCCEEDED(item->get_Kind(&kind)) && kind == ContextMenuItemKind::separator)
        return Shape::separator;
    LPWSTR raw = nullptr;
    if (FAILED(item->get_Name(&raw))) return Shape::kept;
    const std::wstring name = take_string(raw);
    return std::ranges::find(leaving, name) != leaving.end() ? Shape::leaving : Shape::kept;
}

UINT32 count_of(ContextMenuItems& items) {
    UINT32 count = 0;
    return SUCCEEDED(items.get_Count(&count)) ? count : 0;
}

}  // namespace

void trim_context_menu(ContextMenuItems& items) {
    for (auto at = count_of(items); at-- > 0;)
        if (shape_of(items, at) == Shape::leaving) items.RemoveValueAtIndex(at);
    bool after_item = false;
    for (UINT32 at = 0; at < count_of(items);) {
        const bool separator = shape_of(items, at) == Shape::separator;
        if (separator && !after_item && SUCCEEDED(items.RemoveValueAtIndex(at))) continue;
        after_item = !separator;
        ++at;
    }
    if (const auto count = count_of(items);
        count > 0 && shape_of(items, count - 1) == Shape::separator)
        items.RemoveValueAtIndex(count - 1);
}

}  // namespace windhover::win32::webview
