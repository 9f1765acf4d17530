#include "platform/win32/webview/editing_keys.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace windhover::win32::webview {
namespace {

// The protocol's modifier bits.
constexpr int ctrl = 2;

struct EditingKey {
    PredefinedItem item;
    std::string_view key;      // the DOM key value
    std::string_view code;     // the physical key
    int virtual_key;           // the Windows key code
    std::string_view command;  // the engine's editing command
};

// The keys Windows users press for these commands.
constexpr EditingKey editing_keys[] = {
    {PredefinedItem::undo, "z", "KeyZ", 'Z', "undo"},
    {PredefinedItem::redo, "y", "KeyY", 'Y', "redo"},
    {PredefinedItem::cut, "x", "KeyX", 'X', "cut"},
    {PredefinedItem::copy, "c", "KeyC", 'C', "copy"},
    {PredefinedItem::paste, "v", "KeyV", 'V', "paste"},
    {PredefinedItem::select_all, "a", "KeyA", 'A', "selectAll"},
};

}  // namespace

std::optional<std::vector<std::string>> editing_key_events(PredefinedItem item) {
    const auto* found = std::ranges::find(editing_keys, item, &EditingKey::item);
    if (found == std::end(editing_keys)) return std::nullopt;
    nlohmann::json press = {{"type", "rawKeyDown"},
                            {"modifiers", ctrl},
                            {"key", found->key},
                            {"code", found->code},
                            {"windowsVirtualKeyCode", found->virtual_key},
                            {"commands", {found->command}}};
    nlohmann::json release = press;
    release["type"] = "keyUp";
    release.erase("commands");
    return std::vector<std::string>{press.dump(), release.dump()};
}

}  // namespace windhover::win32::webview
