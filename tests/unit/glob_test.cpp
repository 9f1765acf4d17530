#include "windhover/glob.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using windhover::Glob;

struct MatchCase {
    std::string pattern;
    std::string text;
    bool matches;
};

class GlobMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(GlobMatch, DecidesAsTheDialectSays) {
    const auto& [pattern, text, matches] = GetParam();
    const auto glob = Glob::compile(pattern);
    ASSERT_TRUE(glob) << glob.error();
    EXPECT_EQ(glob->matches(text), matches) << '"' << pattern << "\" vs \"" << text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Labels, GlobMatch,
    testing::Values(
        // a literal matches itself only, whole
        MatchCase{"main", "main", true}, MatchCase{"main", "main2", false},
        MatchCase{"main", "mai", false}, MatchCase{"main", "Main", false},
        MatchCase{"main", "", false}, MatchCase{"", "", true}, MatchCase{"", "x", false},
        MatchCase{"*", "", true}, MatchCase{"*", "anything", true},
        MatchCase{"editor-*", "editor-", true}, MatchCase{"editor-*", "editor-7", true},
        MatchCase{"editor-*", "xeditor-7", false}, MatchCase{"*-main", "a-main", true},
        MatchCase{"*-main", "a-main-b", false}, MatchCase{"a*b*c", "abc", true},
        MatchCase{"a*b*c", "aXbYbZc", true}, MatchCase{"a*b*c", "aXbYc!", false},
        MatchCase{"w?n", "win", true}, MatchCase{"w?n", "wn", false},
        MatchCase{"w?n", "wiin", false}, MatchCase{"[mb]ain", "bain", true},
        MatchCase{"[mb]ain", "cain", false}, MatchCase{"win[0-9]", "win5", true},
        MatchCase{"win[0-9]", "winx", false}, MatchCase{"win[!0-9]", "winx", true},
        MatchCase{"win[^0-9]", "win5", false}, MatchCase{"[]]", "]", true},
        MatchCase{"[!]]", "]", false}, MatchCase{"[a-]", "-", true}, MatchCase{"[*]", "*", true},
        MatchCase{"[*]", "x", false},
        // bytes beyond ASCII are ordinary characters
        MatchCase{"caf\xc3\xa9-*", "caf\xc3\xa9-1", true},
        MatchCase{"[\xc3][\xa9]", "\xc3\xa9", true}));

INSTANTIATE_TEST_SUITE_P(
    Paths, GlobMatch,
    testing::Values(
        MatchCase{"$APPDATA", "$APPDATA", true}, MatchCase{"$APPDATA", "$APPDATA/x", false},
        MatchCase{"$APPDATA/*", "$APPDATA/notes.txt", true},
        MatchCase{"$APPDATA/*", "$APPDATA/", true}, MatchCase{"$APPDATA/*", "$APPDATA/a/b", false},
        MatchCase{"$APPDATA/*", "$APPDATA", false}, MatchCase{"$APPDATA/**", "$APPDATA/a", true},
        MatchCase{"$APPDATA/**", "$APPDATA/a/b/c.txt", true},
        MatchCase{"$APPDATA/**", "$APPDATA", false}, MatchCase{"$APPDATA/**", "$APPDATAX/a", false},
        MatchCase{"/home/*/x", "/home/u/x", true}, MatchCase{"/home/*/x", "/home/u/v/x", false},
        MatchCase{"/a/**/b", "/a/b", true}, MatchCase{"/a/**/b", "/a/x/b", true},
        MatchCase{"/a/**/b", "/a/x/y/b", true}, MatchCase{"/a/**/b", "/a/xb", false},
        MatchCase{"**/b", "b", true}, MatchCase{"**/b", "x/y/b", true},
        MatchCase{"**/b", "xb", false}, MatchCase{"/a/**/**/b", "/a/b", true},
        MatchCase{"/a/**/**/b", "/a/x/y/b", true}, MatchCase{"/a/**/", "/a/", true},
        MatchCase{"/a/**/", "/a/x/", true}, MatchCase{"/a/**/", "/a/x", false},
        MatchCase{"/a**/b", "/a/b", true}, MatchCase{"/a**/b", "/ab", false},
        MatchCase{"/a/b**", "/a/b/c/d", true}, MatchCase{"/x/?", "/x//", false},
        MatchCase{"/x/[!a]", "/x//", false}, MatchCase{"*.txt", "dir/a.txt", false},
        MatchCase{"**.txt", "dir/a.txt", true}, MatchCase{"C:\\Users\\*", "C:\\Users\\me", true},
        MatchCase{"/l/EBWebView/**", "/l/EBWebView/Default/Cookies", true},
        MatchCase{"/l/EBWebView/**", "/l/ebwebview/Default", false}));

TEST(Glob, PathologicalPatternsStayLinear) {
    // A backtracking matcher takes exponential time here; the state-set one does not.
    std::string pattern;
    for (int i = 0; i < 40; ++i) pattern += "*a";
    const auto glob = Glob::compile(pattern + "b");
    ASSERT_TRUE(glob);
    EXPECT_FALSE(glob->matches(std::string(4000, 'a')));

    const auto deep = Glob::compile("**a**a**a**a**a**a**a**a**a**a**b");
    ASSERT_TRUE(deep);
    EXPECT_FALSE(deep->matches(std::string(4000, 'a')));
    EXPECT_TRUE(deep->matches(std::string(4000, 'a') + "b"));
}

TEST(Glob, LongPatternsUseMoreThanTheInlineStates) {
    std::string pattern, text;
    for (int i = 0; i < 300; ++i) {
        pattern += "?*";
        text += "ab";
    }
    const auto glob = Glob::compile(pattern + "z");
    ASSERT_TRUE(glob);
    EXPECT_TRUE(glob->matches(text + "z"));
    EXPECT_FALSE(glob->matches(text.substr(0, 299) + "z"));
}

TEST(Glob, MalformedPatternsDoNotCompile) {
    for (const std::string_view pattern : {"[", "main[", "[abc", "[!", "[]", "a/[z-a]"}) {
        const auto glob = Glob::compile(pattern);
        ASSERT_FALSE(glob) << pattern;
        EXPECT_NE(glob.error().message.find(pattern), std::string::npos) << glob.error().message;
    }
}

TEST(Glob, KeepsItsPatternText) {
    EXPECT_EQ(Glob::compile("$APPLOG/**")->pattern(), "$APPLOG/**");
}

}  // namespace
