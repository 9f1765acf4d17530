#include <gtest/gtest.h>

#include "files/path_scope.hpp"

namespace {

using windhover::BaseDirectory;
using windhover::Scope;
using windhover::files::Beneath;
using windhover::files::match_scope;

std::vector<nlohmann::json> entries(std::initializer_list<std::string_view> patterns) {
    std::vector<nlohmann::json> out;
    for (const auto pattern : patterns) out.push_back({{"path", pattern}});
    return out;
}

// The app's five directories, each itself and at any depth below it.
const std::initializer_list<std::string_view> app_recursive = {
    "$APPCONFIG",       "$APPCONFIG/**", "$APPDATA",     "$APPDATA/**", "$APPLOCALDATA",
    "$APPLOCALDATA/**", "$APPCACHE",     "$APPCACHE/**", "$APPLOG",     "$APPLOG/**",
};

windhover::files::DirectoryLookup lookup_at(std::string data) {
    return [data](BaseDirectory which) -> windhover::Expected<std::filesystem::path> {
        switch (which) {
            case BaseDirectory::app_config:
                return "/r/config/app";
            case BaseDirectory::app_data:
                return data;
            case BaseDirectory::app_local_data:
                return "/r/local/app";
            case BaseDirectory::app_cache:
                return "/r/cache/app";
            case BaseDirectory::app_log:
                return "/r/log/app";
            default:
                return windhover::not_found("this directory here");
        }
    };
}

struct Case {
    std::string_view path;
    std::optional<Beneath> expected;
};

void check(std::span<const Case> cases, std::span<const Scope* const> scopes,
           const windhover::files::DirectoryLookup& lookup) {
    for (const auto& c : cases)
        EXPECT_EQ(match_scope(c.path, scopes, lookup), c.expected) << c.path;
}

TEST(PathScope, TheAppDirectoriesAndBelowExceptTheWebViewData) {
    const Scope linux_scope{entries(app_recursive),
                            entries({"$APPLOCALDATA/webview", "$APPLOCALDATA/webview/**"})};
    const Scope* scopes[] = {&linux_scope};
    const Case cases[] = {
        {"/r/data/app", Beneath{"/r/data/app", ""}},
        {"/r/data/app/notes.txt", Beneath{"/r/data/app", "notes.txt"}},
        {"/r/data/app/a/b/c", Beneath{"/r/data/app", "a/b/c"}},
        {"/r/log/app/x", Beneath{"/r/log/app", "x"}},
        {"/r/local/app/webviewer", Beneath{"/r/local/app", "webviewer"}},
        {"/r/local/app/webview", std::nullopt},
        {"/r/local/app/webview/data/cookies", std::nullopt},
        {"/r/data", std::nullopt},
        {"/r/data/app2", std::nullopt},  // shares a prefix with the app directory, no more
        {"/r/data/apple/x", std::nullopt},
        {"/r", std::nullopt},
        {"/", std::nullopt},
        {"/etc/passwd", std::nullopt},
    };
    check(cases, scopes, lookup_at("/r/data/app"));
}

TEST(PathScope, WindowsWebViewDataIsDeniedBelowItsFolder) {
    const Scope windows_scope{entries(app_recursive), entries({"$APPLOCALDATA/EBWebView/**"})};
    const Scope* scopes[] = {&windows_scope};
    const Case cases[] = {
        {"/r/local/app/EBWebView/Default/Cookies", std::nullopt},
        {"/r/local/app/EBWebView/x", std::nullopt},
        {"/r/local/app/other/EBWebView/x", Beneath{"/r/local/app", "other/EBWebView/x"}},
    };
    check(cases, scopes, lookup_at("/r/data/app"));
}

TEST(PathScope, OneLevelAndExactPatterns) {
    const Scope scope{entries({"$APPDATA/*", "$APPCACHE", "/srv/shared/*.txt"}), {}};
    const Scope* scopes[] = {&scope};
    const Case cases[] = {
        {"/r/data/app/a", Beneath{"/r/data/app", "a"}},
        {"/r/data/app/a/b", std::nullopt},
        {"/r/data/app", std::nullopt},
        {"/r/cache/app", Beneath{"/r/cache/app", ""}},
        {"/r/cache/app/x", std::nullopt},
        {"/srv/shared/notes.txt", Beneath{"/srv/shared", "notes.txt"}},
        {"/srv/shared/notes.md", std::nullopt},
        {"/srv/shared/a/notes.txt", std::nullopt},
    };
    check(cases, scopes, lookup_at("/r/data/app"));
}

TEST(PathScope, DenyInAnyScopeWinsOverAllowInAnother) {
    const Scope grant_scope{entries({"$APPDATA/**"}), {}};
    const Scope service_scope{{}, entries({"$APPDATA/private/**"})};
    const Scope* scopes[] = {&grant_scope, &service_scope};
    const Case cases[] = {
        {"/r/data/app/public/x", Beneath{"/r/data/app", "public/x"}},
        {"/r/data/app/private/x", std::nullopt},
    };
    check(cases, scopes, lookup_at("/r/data/app"));
}

TEST(PathScope, ADenyEntryThatCannotBeReadRefusesEverything) {
    const Scope allow_all{entries({"$APPDATA/**"}), {}};
    const std::vector<nlohmann::json> unreadable[] = {
        {nlohmann::json{{"path", 5}}},
        {nlohmann::json("$APPDATA/x")},
        {nlohmann::json{{"path", "$DESKTOP/**"}}},  // not resolvable here
        {nlohmann::json{{"path", "$NOWHERE/**"}}},
        {nlohmann::json{{"path", "relative/**"}}},
        {nlohmann::json{{"path", "/srv/[unclosed"}}},
    };
    for (const auto& deny : unreadable) {
        const Scope denying{{}, deny};
        const Scope* scopes[] = {&allow_all, &denying};
        EXPECT_EQ(match_scope("/r/data/app/x", scopes, lookup_at("/r/data/app")), std::nullopt)
            << deny.front().dump();
    }
}

TEST(PathScope, AnAllowEntryThatCannotBeReadAllowsNothing) {
    const Scope scope{{nlohmann::json{{"path", 5}}, nlohmann::json{{"path", "$DESKTOP/**"}},
                       nlohmann::json{{"path", "/srv/[unclosed"}}},
                      {}};
    const Scope* scopes[] = {&scope};
    for (const auto path : {"/r/data/app/x", "/srv/[unclosed", "/"})
        EXPECT_EQ(match_scope(path, scopes, lookup_at("/r/data/app")), std::nullopt) << path;
}

TEST(PathScope, TheDirectoryIsTextNotAPattern) {
    // A home folder may hold characters a glob would take for wildcards.
    const Scope scope{entries({"$APPDATA/**"}), {}};
    const Scope* scopes[] = {&scope};
    const auto lookup = lookup_at("/r/da[ta]/app*");
    const Case cases[] = {
        {"/r/da[ta]/app*/x", Beneath{"/r/da[ta]/app*", "x"}},
        {"/r/dat/appX/x", std::nullopt},
        {"/r/daa/app/x", std::nullopt},
    };
    check(cases, scopes, lookup);
}

}  // namespace
