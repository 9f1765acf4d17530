// The access decision: first with the capability set compiled into the application, then with
// small tables of our own for the cases the application's set does not exercise (denies,
// web-view labels, remote content, patterns that do not compile).

#include "windhover/authority.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "context.hpp"
#include "granted_commands.hpp"
#include "manifest_files.hpp"
#include "windhover/capability_data.hpp"

namespace {

using windhover::Authority;
using windhover::Caller;
using windhover::CapabilityData;
using windhover::Origin;

const Caller main_local{.window = "main", .webview = "main", .origin = Origin::local};
const Caller main_remote{
    .window = "main", .webview = "main", .origin = Origin::remote, .url = "https://example.org/"};
const Caller other_local{.window = "editor", .webview = "editor", .origin = Origin::local};
const Caller webview_named_main{.window = "editor", .webview = "main", .origin = Origin::local};

std::string refusal(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::vector<std::string> paths(const std::vector<nlohmann::json>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.at("path").get<std::string>());
    return out;
}

class ApplicationAuthority : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        auto context = kestrava::build_context();
        ASSERT_TRUE(context) << context.error();
        authority_ = new Authority(std::move(context->capabilities));
    }
    static void TearDownTestSuite() {
        delete authority_;
        authority_ = nullptr;
    }

    // Every command any manifest of the catalogue names, plus names no service has.
    static std::set<std::string> catalogue_commands() {
        std::set<std::string> out = {"plugin:nothing|version", "plugin:fs|", "", "plugin:fs",
                                     "plugin:app|version "};
        for (const auto& manifest : authority_->source()->catalogue) {
            std::string service(manifest.key);
            if (service.starts_with("core:")) service.erase(0, 5);
            for (const auto& permission : manifest.permissions) {
                for (const auto list : {permission.allow_commands, permission.deny_commands}) {
                    for (const auto command : list)
                        out.insert("plugin:" + service + "|" + std::string(command));
                }
            }
        }
        return out;
    }

    static inline const Authority* authority_ = nullptr;
};

TEST_F(ApplicationAuthority, AllowsExactlyTheGrantedCommandsToTheMainWindowsOwnContent) {
    const auto commands = catalogue_commands();
    const auto granted_list = granted::full_names();
    const std::set<std::string> granted(granted_list.begin(), granted_list.end());
    ASSERT_EQ(granted.size(), authority_->source()->allowed.size());
    ASSERT_TRUE(std::ranges::includes(commands, granted));
    std::set<std::string> manifests_name;
    for (const auto& [key, manifest] : manifest_files::read(SOURCE_DIR))
        manifests_name.insert(manifest.commands.begin(), manifest.commands.end());
    // Every service's commands, and the five strangers.
    ASSERT_EQ(commands.size(), manifests_name.size() + 5u);

    for (const auto& command : commands) {
        for (const auto* caller : {&main_local, &main_remote, &other_local, &webview_named_main}) {
            const bool expected = caller == &main_local && granted.contains(command);
            const auto decision = authority_->authorize_call(command, *caller);
            ASSERT_EQ(decision.has_value(), expected)
                << command << " from " << caller->window << "/" << caller->webview;
            if (!decision) {
                EXPECT_EQ(decision.error().message, refusal(command));
                continue;
            }
            ASSERT_EQ(decision->size(), command == "plugin:fs|read_text_file_lines_next" ? 2u : 1u);
            for (const auto* grant : *decision) {
                EXPECT_EQ(grant->origin, Origin::local);
                ASSERT_EQ(grant->windows.size(), 1u);
                EXPECT_EQ(grant->windows[0].pattern(), "main");
                EXPECT_TRUE(grant->webviews.empty());
                EXPECT_FALSE(grant->scope);
            }
        }
    }
}

TEST_F(ApplicationAuthority, CarriesTheWholeCatalogue) {
    const CapabilityData& data = *authority_->source();
    const auto manifests = manifest_files::read(SOURCE_DIR);
    ASSERT_EQ(data.catalogue.size(), manifests.size());
    std::size_t permissions = 0, sets = 0, manifest_permissions = 0, manifest_sets = 0;
    for (const auto& [key, manifest] : manifests) {
        manifest_permissions += manifest.permissions.size();
        manifest_sets += manifest.sets;
    }
    for (const auto& manifest : data.catalogue) {
        permissions += manifest.permissions.size();
        sets += manifest.sets.size();
        EXPECT_TRUE(manifest.default_set) << manifest.key;
    }
    EXPECT_EQ(permissions, manifest_permissions);
    EXPECT_EQ(sets, manifest_sets);
    EXPECT_EQ(data.catalogue.front().key, "core");
    EXPECT_EQ(data.catalogue.back().key, "updater");
    EXPECT_EQ(data.allowed.size(), granted::full_names().size());
    EXPECT_TRUE(std::ranges::is_sorted(data.allowed, {}, &windhover::CommandGrants::command));
}

TEST_F(ApplicationAuthority, FileSystemScopeBelongsToTheServiceAlone) {
    const auto* scope = authority_->service_scope("fs");
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(paths(scope->allow), std::vector<std::string>(granted::fs_scope_allow.begin(),
                                                            granted::fs_scope_allow.end()));
    // The web view's data folders of the platform this build is for are the ones kept out.
#ifdef _WIN32
    const auto& deny = granted::fs_scope_deny_windows;
#else
    const auto& deny = granted::fs_scope_deny_linux;
#endif
    EXPECT_EQ(paths(scope->deny), std::vector<std::string>(deny.begin(), deny.end()));
    for (const auto* service : {"dialog", "process", "updater", "core:fs", "", "FS"})
        EXPECT_EQ(authority_->service_scope(service), nullptr) << service;
    EXPECT_EQ(authority_->command_scope(0), nullptr);
}

TEST_F(ApplicationAuthority, NeverRefusesTheChannelFetch) {
    for (const auto* caller : {&main_local, &main_remote, &other_local}) {
        const auto decision = authority_->authorize_call(Authority::channel_fetch, *caller);
        ASSERT_TRUE(decision);
        EXPECT_TRUE(decision->empty());
    }
}

// --- Tables of our own ---------------------------------------------------------------------

using windhover::CommandGrants;
using windhover::GrantSource;
using windhover::ScopeSource;
using windhover::TextList;

constexpr std::array<std::string_view, 1> main_label{"main"};
constexpr std::array<std::string_view, 1> editors{"editor-*"};
constexpr std::array<std::string_view, 1> panel_view{"panel"};
constexpr std::array<std::string_view, 1> broken{"main["};

constexpr std::array<GrantSource, 1> to_main{{{.windows = main_label}}};
constexpr std::array<GrantSource, 1> to_editors{{{.windows = editors, .scope = 7}}};
constexpr std::array<GrantSource, 1> to_panel{{{.webviews = panel_view}}};
constexpr std::array<GrantSource, 1> to_docs_site{{{.origin = Origin::remote,
                                                    .remote_url = "https://docs.example.org/*",
                                                    .windows = main_label}}};
constexpr std::array<GrantSource, 1> to_broken{{{.windows = broken}}};

constexpr std::array<std::string_view, 1> data_dir{R"({"path": "$APPDATA/**"})"};
constexpr std::array<std::string_view, 1> not_json{R"({"path": )"};

constexpr std::array<CommandGrants, 5> allowed{{
    {"plugin:fs|read_file", to_main},
    {"plugin:fs|remove", to_main},
    {"plugin:fs|write_file", to_editors},
    {"plugin:window|title", to_panel},
    {"plugin:app|version", to_docs_site},
}};
// The deny holds for the main window only: editors keep "remove" although nothing allows it them.
constexpr std::array<CommandGrants, 2> denied{{
    {"plugin:fs|remove", to_main},
    {"plugin:window|title", to_main},
}};
constexpr std::array<windhover::CommandScopeSource, 1> command_scopes{{{7, {.allow = data_dir}}}};

constexpr CapabilityData own_tables{
    .allowed = allowed, .denied = denied, .command_scopes = command_scopes};

TEST(Authority, DecidesByDenyThenAllowThenTheCaller) {
    const auto authority = Authority::build(own_tables);
    ASSERT_TRUE(authority) << authority.error();
    const Caller editor{.window = "editor-2", .webview = "editor-2"};
    const Caller panel{.window = "tools", .webview = "panel"};
    const Caller docs{.window = "main",
                      .webview = "main",
                      .origin = Origin::remote,
                      .url = "https://docs.example.org/guide"};
    const Caller other_site{.window = "main",
                            .webview = "main",
                            .origin = Origin::remote,
                            .url = "https://docs.example.org/a/b"};

    struct Case {
        std::string_view command;
        const Caller* caller;
        bool allowed;
    };
    const std::array cases{
        Case{"plugin:fs|read_file", &main_local, true},
        Case{"plugin:fs|remove", &main_local, false},  // denied although allowed
        Case{"plugin:fs|remove", &editor, false},      // not denied, but not allowed either
        Case{"plugin:fs|write_file", &editor, true},
        Case{"plugin:fs|write_file", &main_local, false},
        Case{"plugin:fs|write_file", &other_local, false},  // "editor" is not "editor-*"
        Case{"plugin:window|title", &panel, true},          // the web view's label suffices
        Case{"plugin:window|title", &main_local, false},    // denied to the main window
        Case{"plugin:app|version", &docs, true},
        Case{"plugin:app|version", &other_site, false},  // '*' does not cross a level
        Case{"plugin:app|version", &main_local, false},  // a remote grant is not a local one
    };
    for (const auto& [command, caller, expected] : cases) {
        const auto decision = authority->authorize_call(command, *caller);
        ASSERT_EQ(decision.has_value(), expected) << command << " from " << caller->window;
        if (!decision) {
            EXPECT_EQ(decision.error().message, refusal(command));
        }
    }

    const auto editor_write = authority->authorize_call("plugin:fs|write_file", editor);
    ASSERT_TRUE(editor_write);
    ASSERT_EQ(editor_write->size(), 1u);
    const auto* scope = authority->command_scope(*(*editor_write)[0]->scope);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(paths(scope->allow), std::vector<std::string>{"$APPDATA/**"});
    EXPECT_TRUE(scope->deny.empty());
    EXPECT_EQ(authority->service_scope("fs"), nullptr);
}

TEST(Authority, BuildFailsOnAPatternOrScopeEntryThatDoesNotParse) {
    const std::array<CommandGrants, 1> bad_label{{{"plugin:fs|exists", to_broken}}};
    const auto label = Authority::build({.allowed = bad_label});
    ASSERT_FALSE(label);
    EXPECT_NE(label.error().message.find("plugin:fs|exists"), std::string::npos)
        << label.error().message;
    EXPECT_NE(label.error().message.find("main["), std::string::npos) << label.error().message;

    const auto denied_label = Authority::build({.denied = bad_label});
    EXPECT_FALSE(denied_label);

    const std::array<windhover::ServiceScopeSource, 1> bad_scope{
        {{"fs", {.allow = TextList{}, .deny = not_json}}}};
    const auto scope = Authority::build({.global_scopes = bad_scope});
    ASSERT_FALSE(scope);
    EXPECT_NE(scope.error().message.find(not_json[0]), std::string::npos) << scope.error().message;
}

TEST(Authority, ANameListedTwiceKeepsTheGrantsOfBoth) {
    constexpr std::array<CommandGrants, 3> twice{{
        {"plugin:fs|exists", to_main},
        {"plugin:fs|read_dir", to_main},
        {"plugin:fs|exists", to_editors},
    }};
    const auto authority = Authority::build({.allowed = twice});
    ASSERT_TRUE(authority) << authority.error();
    const Caller editor{.window = "editor-1", .webview = "editor-1"};
    for (const auto* caller : {&main_local, &editor}) {
        const auto decision = authority->authorize_call("plugin:fs|exists", *caller);
        ASSERT_TRUE(decision) << caller->window;
        ASSERT_EQ(decision->size(), 1u);
        EXPECT_EQ((*decision)[0]->scope.has_value(), caller == &editor);
    }
    EXPECT_FALSE(authority->authorize_call("plugin:fs|read_dir", editor));
}

TEST(Authority, AnUnbuiltAuthorityRefusesEverything) {
    const Authority authority;
    EXPECT_FALSE(authority.authorize_call("plugin:fs|read_file", main_local));
    EXPECT_EQ(authority.source(), nullptr);
    EXPECT_TRUE(authority.authorize_call(Authority::channel_fetch, main_local));
}

}  // namespace
