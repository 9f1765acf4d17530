#pragma once
// Glob patterns for window labels and paths. A pattern always matches the whole text:
//   '*'     any run of characters within one level (never '/')
//   '**'    any run of characters, '/' included; "**/" also matches no level at all, so
//           "a/**/b" matches "a/b" as well as "a/x/y/b"
//   '?'     one character other than '/'
//   '[...]' one character (other than '/') of a class: "[abc]", "[a-z]", "[!a-z]" or "[^a-z]";
//           a ']' right after the opening (or after the '!'/'^') is a member
// There is no escape character: '\' is an ordinary character, so Windows paths stay literal; a
// class such as "[*]" matches a special character. A class left open is a compile error.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "windhover/error.hpp"

namespace windhover {

class Glob {
  public:
    [[nodiscard]] static Expected<Glob> compile(std::string_view pattern);

    [[nodiscard]] bool matches(std::string_view text) const {
        return literal_ ? text == pattern_ : matches_wild(text);
    }
    [[nodiscard]] const std::string& pattern() const { return pattern_; }

  private:
    // `dirs` opens a "**/": it reads nothing and leads into the "**" or past the whole of it.
    enum class Kind : std::uint8_t { literal, any_char, char_class, star, globstar, dirs };
    struct Token {
        Kind kind = Kind::literal;
        bool negated = false;      // for a class
        char ch = 0;               // for a literal
        std::uint32_t ranges = 0;  // for a class: index of its first range in ranges_
        std::uint32_t count = 0;   // for a class: how many ranges
    };
    struct Range {
        unsigned char low = 0, high = 0;
    };

    explicit Glob(std::string pattern) : pattern_(std::move(pattern)) {}

    [[nodiscard]] bool accepts(const Token& token, unsigned char c) const;
    [[nodiscard]] bool matches_wild(std::string_view text) const;

    std::string pattern_;
    bool literal_ = true;  // no wildcard: matching is a plain comparison
    std::vector<Token> tokens_;
    std::vector<Range> ranges_;
};

}  // namespace windhover
