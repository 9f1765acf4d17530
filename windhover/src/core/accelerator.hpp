#pragma once
// A menu item's keyboard shortcut as page script writes it: modifiers and one key joined by
// "+", e.g. "CmdOrCtrl+Shift+S". On a Linux desktop "Cmd", "CmdOrCtrl" and "Ctrl" all mean
// the Control key, "Super" the logo key, "Option" the Alt key.

#include <expected>
#include <string>
#include <string_view>

#include "windhover/error.hpp"

namespace windhover {

struct Accelerator {
    bool control = false, shift = false, alt = false, super = false;
    std::string key;  // canonical: "A".."Z", "0".."9", "F1".."F24", or a name such as "Enter"

    friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

[[nodiscard]] Expected<Accelerator> parse_accelerator(std::string_view text);

// The canonical text back, modifiers in a fixed order: "Ctrl+Shift+S".
[[nodiscard]] std::string to_string(const Accelerator& accelerator);

// The named keys an accelerator may use besides letters, digits and F1 to F24.
[[nodiscard]] bool is_named_key(std::string_view key);

}  // namespace windhover
