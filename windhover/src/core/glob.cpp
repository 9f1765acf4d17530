#include "windhover/glob.hpp"
#include "windhover/error.hpp"

#include <array>
#include <bit>
#include <span>

namespace windhover {
namespace {

// The matcher runs the pattern as a set of live positions (one bit per token, plus one for
// "matched to the end"), so no pattern can make it backtrack: time is text length times tokens.
class StateSet {
  public:
    explicit StateSet(std::span<std::uint64_t> words) : words_(words) {}

    void clear() {
        for (auto& w : words_) w = 0;
    }
    void set(std::size_t i) { words_[i / 64] |= std::uint64_t{1} << (i % 64); }
    [[nodiscard]] bool test(std::size_t i) const {
        return (words_[i / 64] >> (i % 64)) & std::uint64_t{1};
    }
    [[nodiscard]] bool empty() const {
        for (const auto w : words_)
            if (w != 0) return false;
        return true;
    }
    template <class F>
    void for_each(F&& f) const {
        for (std::size_t w = 0; w < words_.size(); ++w) {
            for (auto bits = words_[w]; bits != 0; bits &= bits - 1)
                f(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        }
    }

  private:
    std::span<std::uint64_t> words_;
};

}  // namespace

Expected<Glob> Glob::compile(std::string_view pattern) {
    Glob glob{std::string(pattern)};
    const auto at_level_start = [&](std::size_t i) { return i == 0 || pattern[i - 1] == '/'; };

    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '*') {
            std::size_t run = i;
            while (run < pattern.size() && pattern[run] == '*') ++run;
            const bool deep = run - i >= 2;
            const bool whole_level =
                deep && at_level_start(i) && run < pattern.size() && pattern[run] == '/';
            // "**/" is a choice: skip it whole, or enter a "**" that must end on the '/'.
            if (whole_level) glob.tokens_.push_back({.kind = Kind::dirs});
            glob.tokens_.push_back({.kind = deep ? Kind::globstar : Kind::star});
            i = run;
        } else if (c == '?') {
            glob.tokens_.push_back({.kind = Kind::any_char});
            ++i;
        } else if (c == '[') {
            Token token{.kind = Kind::char_class};
            std::size_t j = i + 1;
            if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) {
                token.negated = true;
                ++j;
            }
            token.ranges = static_cast<std::uint32_t>(glob.ranges_.size());
            const std::size_t first = j;
            while (j < pattern.size() && (pattern[j] != ']' || j == first)) {
                const auto low = static_cast<unsigned char>(pattern[j]);
                auto high = low;
                if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
                    high = static_cast<unsigned char>(pattern[j + 2]);
                    if (high < low)
                        return bad_argument("reversed range in class of pattern \"" +
                                            std::string(pattern) + "\"");
                    j += 2;
                }
                glob.ranges_.push_back({low, high});
                ++j;
            }
            if (j >= pattern.size())
                return bad_argument("unclosed '[' in pattern \"" + std::string(pattern) + "\"");
            token.count = static_cast<std::uint32_t>(glob.ranges_.size()) - token.ranges;
            glob.tokens_.push_back(token);
            i = j + 1;
        } else {
            glob.tokens_.push_back({.kind = Kind::literal, .ch = c});
            ++i;
        }
    }
    for (const auto& token : glob.tokens_)
        if (token.kind != Kind::literal) glob.literal_ = false;
    return glob;
}

bool Glob::accepts(const Token& token, unsigned char c) const {
    switch (token.kind) {
        case Kind::literal:
            return c == static_cast<unsigned char>(token.ch);
        case Kind::any_char:
        case Kind::star:
            return c != '/';
        case Kind::globstar:
            return true;
        case Kind::dirs:
            return false;
        case Kind::char_class: {
            if (c == '/') return false;
            bool member = false;
            for (std::uint32_t r = token.ranges; r < token.ranges + token.count; ++r)
                member = member || (ranges_[r].low <= c && c <= ranges_[r].high);
            return member != token.negated;
        }
    }
    return false;
}

bool Glob::matches_wild(std::string_view text) const {
    const std::size_t end = tokens_.size();
    const std::size_t words = end / 64 + 1;
    std::array<std::uint64_t, 16> inline_words{};
    std::vector<std::uint64_t> heap_words;
    std::span<std::uint64_t> storage(inline_words);
    if (2 * words > inline_words.size()) {
        heap_words.resize(2 * words);
        storage = heap_words;
    }
    StateSet live(storage.first(words));
    StateSet next(storage.subspan(words, words));

    // Positions reachable without reading a character: past a star, into the "**" of a "**/",
    // and past the whole "**/" (its choice token, the "**" and the '/') when it stands for no
    // level. Every such step goes forward, so one pass in order reaches them all.
    const auto close = [&](StateSet& set) {
        for (std::size_t i = 0; i < end; ++i) {
            if (!set.test(i)) continue;
            const Kind kind = tokens_[i].kind;
            if (kind == Kind::star || kind == Kind::globstar || kind == Kind::dirs) set.set(i + 1);
            if (kind == Kind::dirs) set.set(i + 3);
        }
    };

    live.set(0);
    close(live);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        next.clear();
        live.for_each([&](std::size_t i) {
            if (i == end || !accepts(tokens_[i], c)) return;
            const Kind kind = tokens_[i].kind;
            const bool repeats = kind == Kind::star || kind == Kind::globstar;
            next.set(repeats ? i : i + 1);
        });
        close(next);
        if (next.empty()) return false;
        std::swap(live, next);
    }
    return live.test(end);
}

}  // namespace windhover
