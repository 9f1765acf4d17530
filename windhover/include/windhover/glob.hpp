#pragma once
// Glob patterns for window labels and paths: '*' matches within one level (no '/'), '**' any
// depth, '?' one character, '[...]' a class; a pattern always matches the whole text.

#include <expected>
#include <string>
#include <string_view>

namespace windhover {

class Glob {
public:
    [[nodiscard]] static std::expected<Glob, std::string> compile(std::string_view pattern);

    [[nodiscard]] bool matches(std::string_view text) const;
    [[nodiscard]] const std::string& pattern() const { return pattern_; }

private:
    explicit Glob(std::string pattern) : pattern_(std::move(pattern)) {}
    std::string pattern_;
};

}  // namespace windhover
