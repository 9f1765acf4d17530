// Label and path patterns against texts: the matcher must never crash or hang, and must agree with
// a plain recursive matcher of the same dialect, written here from the dialect's description
// alone (slow, so only short inputs are compared).
//
// Input: the first byte is the pattern's length, the pattern follows, the rest is the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "windhover/glob.hpp"

namespace {

// Parses the class opening at `pattern[at]` ('['); returns the index past its ']' and whether
// `c` is a member, or nothing when the class is never closed or holds a reversed range.
struct ClassMatch {
    std::size_t end;
    bool member;
    bool malformed;
};

ClassMatch match_class(std::string_view pattern, std::size_t at, unsigned char c) {
    std::size_t i = at + 1;
    bool negated = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        negated = true;
        ++i;
    }
    bool member = false;
    bool first = true;
    while (i < pattern.size()) {
        if (pattern[i] == ']' && !first) return {i + 1, member != negated, false};
        first = false;
        const auto low = static_cast<unsigned char>(pattern[i]);
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            const auto high = static_cast<unsigned char>(pattern[i + 2]);
            if (high < low) return {0, false, true};
            member = member || (low <= c && c <= high);
            i += 3;
        } else {
            member = member || c == low;
            ++i;
        }
    }
    return {0, false, true};
}

bool well_formed(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '[') continue;
        const auto parsed = match_class(pattern, i, 0);
        if (parsed.malformed) return false;
        i = parsed.end - 1;
    }
    return true;
}

class Reference {
  public:
    Reference(std::string_view pattern, std::string_view text)
        : p_(pattern), t_(text), memo_((pattern.size() + 1) * (text.size() + 1), -1) {}

    bool matches() { return at(0, 0); }

  private:
    bool at(std::size_t pi, std::size_t ti) {
        auto& slot = memo_[pi * (t_.size() + 1) + ti];
        if (slot < 0) slot = compute(pi, ti) ? 1 : 0;
        return slot == 1;
    }

    bool compute(std::size_t pi, std::size_t ti) {
        if (pi == p_.size()) return ti == t_.size();
        const char c = p_[pi];
        if (c == '*') {
            std::size_t run = pi;
            while (run < p_.size() && p_[run] == '*') ++run;
            const bool deep = run - pi >= 2;
            const bool level_start = pi == 0 || p_[pi - 1] == '/';
            // "**/" at the start of a level may stand for no level at all.
            if (deep && level_start && run < p_.size() && p_[run] == '/' && at(run + 1, ti))
                return true;
            for (std::size_t k = ti; k <= t_.size(); ++k) {
                if (at(run, k)) return true;
                if (k < t_.size() && !deep && t_[k] == '/') return false;
            }
            return false;
        }
        if (ti == t_.size()) return false;
        const auto ch = static_cast<unsigned char>(t_[ti]);
        if (c == '?') return ch != '/' && at(pi + 1, ti + 1);
        if (c == '[') {
            const auto parsed = match_class(p_, pi, ch);
            return ch != '/' && parsed.member && at(parsed.end, ti + 1);
        }
        return c == t_[ti] && at(pi + 1, ti + 1);
    }

    std::string_view p_, t_;
    std::vector<signed char> memo_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = std::min<std::size_t>(data[0], input.size());
    const auto pattern = input.substr(0, split);
    const auto text = input.substr(split);

    const auto glob = windhover::Glob::compile(pattern);
    if (glob.has_value() != well_formed(pattern)) std::abort();
    if (!glob) return 0;
    if (glob->pattern() != pattern) std::abort();

    const bool matched = glob->matches(text);
    if (pattern.size() <= 64 && text.size() <= 256 && matched != Reference(pattern, text).matches())
        std::abort();
    // A pattern without special characters is its own text.
    if (pattern.find_first_of("*?[") == std::string_view::npos && !glob->matches(pattern))
        std::abort();
    return 0;
}
