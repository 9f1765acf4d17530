#include <gtest/gtest.h>

#include "files/path_normalise.hpp"

namespace {

using windhover::BaseDirectory;
using windhover::files::absolute_path;
using windhover::files::max_path_length;
using windhover::files::normalise_absolute;
using windhover::files::PathError;

TEST(NormaliseAbsolute, ResolvesDotsFoldsSeparatorsAndDropsTheTrailingOne) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"/a//b///c/", "/a/b/c"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/..", "/a"},
        {"/a/b/../../c", "/c"},
        {"/..", "/"},
        {"/../../etc/passwd", "/etc/passwd"},
        {"/a/b/../../../..", "/"},
        {"/a/.../b", "/a/.../b"},  // three dots are a name
        {"/a/..b/.c", "/a/..b/.c"},
        {"/a/b/./../c/", "/a/c"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalise_absolute(in), out) << in;
}

struct AbsolutePath : ::testing::Test {
    windhover::files::DirectoryLookup lookup =
        [](BaseDirectory which) -> windhover::Expected<std::filesystem::path> {
        if (which == BaseDirectory::app_data) return "/home/u/.local/share/app/";
        if (which == BaseDirectory::cache) return "relative/cache";
        return windhover::not_found("this directory here");
    };
};

TEST_F(AbsolutePath, ExpandsTheLeadingVariableAndNormalises) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"$APPDATA", "/home/u/.local/share/app"},
        {"$APPDATA/", "/home/u/.local/share/app"},
        {"$APPDATA/notes.txt", "/home/u/.local/share/app/notes.txt"},
        {"$APPDATA//a///b/", "/home/u/.local/share/app/a/b"},
        {"$APPDATA/./a/../b", "/home/u/.local/share/app/b"},
        {"$APPDATA/..", "/home/u/.local/share"},
        {"$APPDATA/../../../../../../etc", "/etc"},
        {"/tmp/./x//y/", "/tmp/x/y"},
        {"/$APPDATA/x", "/$APPDATA/x"},  // a variable only counts at the start
    };
    for (const auto& [given, expected] : cases) {
        const auto result = absolute_path(given, lookup);
        ASSERT_TRUE(result) << given << ": " << result.error().detail;
        EXPECT_EQ(*result, expected) << given;
    }
}

TEST_F(AbsolutePath, RefusesWhatCannotBeAPathOfTheApp) {
    const std::string with_nul("$APPDATA/a\0b", 12);
    const std::string long_given = "/" + std::string(max_path_length, 'x');
    // Short enough as given, too long once the variable is expanded.
    const std::string long_expanded = "$APPDATA/" + std::string(max_path_length - 12, 'x');
    const std::string cases[] = {
        "",           "notes.txt", "./notes.txt", "../x",   "~/x",      "$APPDATAX/x",
        "$appdata/x", "$/x",       "$",           with_nul, long_given, long_expanded,
    };
    for (const auto& given : cases) {
        const auto result = absolute_path(given, lookup);
        ASSERT_FALSE(result) << given;
        EXPECT_EQ(result.error().kind, PathError::Kind::refused) << given;
    }
}

TEST_F(AbsolutePath, AVariableTheMachineCannotResolveIsNotARefusal) {
    for (const std::string_view given : {"$DESKTOP/x", "$CACHE/x"}) {
        const auto result = absolute_path(given, lookup);
        ASSERT_FALSE(result) << given;
        EXPECT_EQ(result.error().kind, PathError::Kind::unresolved) << given;
        EXPECT_TRUE(result.error().detail.starts_with(
            "failed to resolve " + std::string(given.substr(0, given.find('/')))))
            << result.error().detail;
    }
}

}  // namespace
