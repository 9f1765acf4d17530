#include <gtest/gtest.h>

#include "files/utf8.hpp"

namespace {

using windhover::files::valid_utf8;

TEST(Utf8, AcceptsWellFormedTextOnly) {
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9", true},                   // U+00E9
        {"\xE2\x82\xAC", true},               // U+20AC
        {"\xF0\x9F\x8E\xAC", true},           // U+1F3AC
        {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF, the last code point
        {"\xEF\xBB\xBFtext", true},           // a byte order mark is text too
        {std::string_view("a\0b", 3), true},  // NUL is a character
        {"\x80", false},                      // a lone continuation byte
        {"\xC3", false},                      // cut off
        {"\xE2\x82", false},
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong '/', three bytes
        {"\xF0\x80\x80\xAF", false},  // overlong '/', four bytes
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\xC3\x28", false},  // second byte not a continuation
        {"\xE2\x28\xA1", false},
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(valid_utf8(bytes), valid) << testing::PrintToString(std::string(bytes));
}

}  // namespace
