#include "core/accelerator.hpp"
#include "windhover/error.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace windhover {
namespace {

constexpr std::string_view named_keys[] = {
    "Enter",     "Tab",       "Space",  "Backspace", "Delete",      "Escape",       "Insert",
    "Home",      "End",       "PageUp", "PageDown",  "Up",          "Down",         "Left",
    "Right",     "Plus",      "Minus",  "Equal",     "Comma",       "Period",       "Slash",
    "Backslash", "Semicolon", "Quote",  "Backquote", "BracketLeft", "BracketRight",
};

struct Modifier {
    std::string_view name;
    bool Accelerator::*flag;
};

constexpr Modifier modifiers[] = {
    {"ctrl", &Accelerator::control},      {"control", &Accelerator::control},
    {"cmd", &Accelerator::control},       {"command", &Accelerator::control},
    {"cmdorctrl", &Accelerator::control}, {"commandorcontrol", &Accelerator::control},
    {"shift", &Accelerator::shift},       {"alt", &Accelerator::alt},
    {"option", &Accelerator::alt},        {"super", &Accelerator::super},
    {"meta", &Accelerator::super},
};

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

Expected<std::string> canonical_key(std::string_view key) {
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
    const auto low = lower(key);
    if (low.size() >= 2 && low.size() <= 3 && low[0] == 'f' &&
        std::all_of(low.begin() + 1, low.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const int number = std::stoi(low.substr(1));
        if (number >= 1 && number <= 24 && low[1] != '0') return "F" + std::to_string(number);
    }
    for (const auto name : named_keys)
        if (lower(name) == low) return std::string(name);
    if (low == "return") return std::string("Enter");
    if (low == "esc") return std::string("Escape");
    return bad_argument("unknown key \"" + std::string(key) + "\"");
}

}  // namespace

bool is_named_key(std::string_view key) {
    return std::ranges::find(named_keys, key) != std::end(named_keys);
}

Expected<Accelerator> parse_accelerator(std::string_view text) {
    const auto fail = [&](const std::string& why) {
        return bad_argument("accelerator \"" + std::string(text) + "\": " + why);
    };
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto plus = text.find('+', start);
        // "Ctrl++" names the plus key itself.
        if (plus == start && plus + 1 == text.size() && !parts.empty()) {
            parts.push_back("Plus");
            break;
        }
        parts.push_back(text.substr(
            start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    Accelerator accelerator;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const auto name = lower(parts[i]);
        const auto modifier = std::ranges::find(modifiers, name, &Modifier::name);
        if (modifier == std::end(modifiers))
            return fail("unknown modifier \"" + std::string(parts[i]) + "\"");
        if (accelerator.*(modifier->flag))
            return fail("\"" + std::string(parts[i]) + "\" given twice");
        accelerator.*(modifier->flag) = true;
    }
    if (parts.back().empty()) return fail("no key");
    auto key = canonical_key(parts.back());
    if (!key) return fail(key.error().message);
    accelerator.key = std::move(*key);
    return accelerator;
}

std::string to_string(const Accelerator& accelerator) {
    std::string text;
    if (accelerator.control) text += "Ctrl+";
    if (accelerator.super) text += "Super+";
    if (accelerator.alt) text += "Alt+";
    if (accelerator.shift) text += "Shift+";
    return text + accelerator.key;
}

}  // namespace windhover
