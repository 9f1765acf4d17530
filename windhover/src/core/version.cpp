#include "windhover/version.hpp"
#include "windhover/error.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace windhover {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
    return std::ranges::all_of(text, is_digit);
}

// A numeric part: digits only, no leading zero unless it is "0", and it fits 64 bits.
Expected<std::uint64_t> parse_number(std::string_view text, std::string_view what) {
    if (text.empty() || !all_digits(text))
        return bad_argument(std::string(what) + " is not a number");
    if (text.size() > 1 && text.front() == '0')
        return bad_argument(std::string(what) + " has a leading zero");
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return bad_argument(std::string(what) + " is too large");
    return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; in a pre-release a purely numeric
// identifier must not have a leading zero, while build metadata allows one.
std::optional<std::string> check_identifiers(std::string_view text, std::string_view what,
                                             bool numeric_without_leading_zero) {
    for (;;) {
        const auto dot = text.find('.');
        const auto identifier = text.substr(0, dot);
        if (identifier.empty()) return std::string(what) + " has an empty identifier";
        if (!std::ranges::all_of(identifier, is_identifier_char))
            return std::string(what) + " has a character other than [0-9A-Za-z-]";
        if (numeric_without_leading_zero && identifier.size() > 1 && identifier.front() == '0' &&
            all_digits(identifier))
            return std::string(what) + " has a numeric identifier with a leading zero";
        if (dot == std::string_view::npos) return std::nullopt;
        text.remove_prefix(dot + 1);
    }
}

}  // namespace

Expected<SemVer> parse_semver(std::string_view text) {
    const auto fail = [text](const std::string& reason) {
        return bad_argument("invalid version \"" + std::string(text) + "\": " + reason);
    };

    SemVer version;
    std::string_view core = text;
    if (const auto plus = core.find('+'); plus != std::string_view::npos) {
        const auto build = core.substr(plus + 1);
        if (const auto error = check_identifiers(build, "build metadata", false))
            return fail(*error);
        version.build = build;
        core = core.substr(0, plus);
    }
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        const auto pre = core.substr(dash + 1);
        if (const auto error = check_identifiers(pre, "pre-release", true)) return fail(*error);
        version.pre_release = pre;
        core = core.substr(0, dash);
    }

    std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
    constexpr std::string_view names[] = {"major", "minor", "patch"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = core.find('.');
        const bool last = i == 2;
        if (last != (dot == std::string_view::npos))
            return fail("expected three numbers separated by dots");
        const auto number = parse_number(core.substr(0, dot), names[i]);
        if (!number) return fail(number.error().message);
        *parts[i] = *number;
        if (!last) core.remove_prefix(dot + 1);
    }
    return version;
}

}  // namespace windhover
