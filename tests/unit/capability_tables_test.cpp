// The application's capability resolved from the real manifests and capability file, for each
// target platform, and the resolver's refusals on small broken inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "capability_resolver.hpp"
#include "granted_commands.hpp"
#include "manifest_files.hpp"

namespace {

namespace fs = std::filesystem;
using codegen::CapabilityInputs;
using codegen::ResolvedCapabilities;

const fs::path source_dir = SOURCE_DIR;

CapabilityInputs app_inputs(std::string target) {
    CapabilityInputs inputs{.target_platform = std::move(target)};
    for (const auto& dir : {source_dir / "windhover/permissions", source_dir / "services"}) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.path().extension() == ".json" &&
                entry.path().parent_path().filename() == "permissions")
                inputs.manifest_files.push_back(entry.path());
        }
    }
    inputs.capability_files.push_back(source_dir / "app/capabilities/default.json");
    return inputs;
}

ResolvedCapabilities resolved_for(std::string target) {
    auto resolved = codegen::resolve_files(app_inputs(std::move(target)));
    EXPECT_TRUE(resolved) << resolved.error();
    return resolved ? std::move(*resolved) : ResolvedCapabilities{};
}

std::vector<std::string> paths(const codegen::JsonList& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.at("path").get<std::string>());
    return out;
}

TEST(CapabilityTables, CatalogueHoldsEveryManifestWithItsPermissionsAndSets) {
    const auto resolved = resolved_for("windows");
    using Counted = std::pair<std::set<std::string>, std::size_t>;  // permissions, number of sets
    std::map<std::string, Counted> expected;
    for (const auto& [key, manifest] : manifest_files::read(source_dir))
        expected[key] = {manifest.permissions, manifest.sets};
    std::map<std::string, Counted> actual;
    for (const auto& [key, manifest] : resolved.catalogue) {
        auto& [permissions, sets] = actual[key];
        for (const auto& [identifier, permission] : manifest.permissions)
            permissions.insert(identifier);
        sets = manifest.sets.size();
        EXPECT_TRUE(manifest.default_set) << key;
    }
    EXPECT_EQ(actual, expected);
}

TEST(CapabilityTables, CatalogueFollowsTheNamingRuleAndItsExceptions) {
    const auto resolved = resolved_for("windows");
    const auto& window = resolved.catalogue.at("core:window").permissions;
    EXPECT_EQ(window.at("allow-set-title").allow, codegen::Strings{"set_title"});
    EXPECT_EQ(window.at("deny-set-title").deny, codegen::Strings{"set_title"});
    EXPECT_TRUE(window.at("deny-set-title").allow.empty());
    EXPECT_EQ(resolved.catalogue.at("core:menu").permissions.at("allow-set-as-app-menu").allow,
              codegen::Strings{"set_as_app_menu"});

    const auto& dialog = resolved.catalogue.at("dialog").permissions;
    for (const auto* id : {"allow-ask", "allow-confirm", "allow-message"})
        EXPECT_EQ(dialog.at(id).allow, codegen::Strings{"message"}) << id;
    for (const auto* id : {"deny-ask", "deny-confirm", "deny-message"})
        EXPECT_EQ(dialog.at(id).deny, codegen::Strings{"message"}) << id;

    const auto& fs_manifest = resolved.catalogue.at("fs");
    EXPECT_EQ(fs_manifest.permissions.at("allow-read-text-file-lines").allow,
              (codegen::Strings{"read_text_file_lines", "read_text_file_lines_next"}));
    EXPECT_EQ(fs_manifest.permissions.at("allow-write-file").allow,
              (codegen::Strings{"write_file", "open", "write"}));
    std::size_t with_platforms = 0;
    for (const auto& [id, permission] : fs_manifest.permissions)
        with_platforms += permission.platforms.has_value();
    EXPECT_EQ(with_platforms, 2u);
    EXPECT_EQ(*fs_manifest.permissions.at("deny-webview-data-linux").platforms,
              codegen::Strings{"linux"});
    EXPECT_EQ(paths(*fs_manifest.permissions.at("scope-download-recursive").scope_allow),
              (std::vector<std::string>{"$DOWNLOAD", "$DOWNLOAD/**"}));
    EXPECT_EQ(paths(*fs_manifest.permissions.at("scope-app").scope_allow).size(), 10u);
    EXPECT_EQ(fs_manifest.sets.at("allow-temp-write-recursive").members,
              (codegen::Strings{"write-all", "scope-temp-recursive"}));
    EXPECT_EQ(fs_manifest.sets.at("write-files").members.size(), 9u);
}

TEST(CapabilityTables, GrantsExactlyTheDefaultCommandsToTheMainWindow) {
    for (const auto* target : {"windows", "linux"}) {
        SCOPED_TRACE(target);
        const auto resolved = resolved_for(target);
        std::set<std::string> expected;
        for (const auto& name : granted::full_names()) expected.insert(name);
        ASSERT_EQ(expected.size(), granted::full_names().size());

        std::set<std::string> keys;
        std::size_t grants = 0;
        for (const auto& [command, list] : resolved.allowed) {
            keys.insert(command);
            grants += list.size();
            const codegen::ResolvedGrant only_main{.windows = {"main"}};
            for (const auto& grant : list) EXPECT_EQ(grant, only_main) << command;
            EXPECT_EQ(list.size(), command == "plugin:fs|read_text_file_lines_next" ? 2u : 1u)
                << command;
        }
        EXPECT_EQ(keys, expected);
        // One grant a command, and the second that the lines reader's next step carries.
        EXPECT_EQ(grants, expected.size() + 1);
        EXPECT_TRUE(resolved.denied.empty());
        EXPECT_TRUE(resolved.command_scopes.empty());
    }
}

TEST(CapabilityTables, FileSystemScopeIsTheServiceScopeInStoredOrder) {
    const std::vector<std::string> allow(granted::fs_scope_allow.begin(),
                                         granted::fs_scope_allow.end());
    for (const auto& [target, deny] : {std::pair{"windows", &granted::fs_scope_deny_windows},
                                       std::pair{"linux", &granted::fs_scope_deny_linux}}) {
        SCOPED_TRACE(target);
        const auto resolved = resolved_for(target);
        ASSERT_EQ(resolved.global_scopes.size(), 1u);
        const auto& scope = resolved.global_scopes.at("fs");
        EXPECT_EQ(paths(scope.allow), allow);
        EXPECT_EQ(paths(scope.deny), std::vector<std::string>(deny->begin(), deny->end()));
    }
}

// A small manifest tree of its own in a temporary folder, for the resolver's refusals.
class BrokenInputs : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("capability-tables-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        manifests_ = {dir_ / "svc.json"};
        write("svc.json", R"({"manifest": "svc", "commands": ["go", "stop"],
            "default": ["allow-go"],
            "permissions": [{"identifier": "scoped", "allow": ["go"],
                             "scope": {"allow": [{"path": "$APPDATA/**"}]}}],
            "sets": [{"identifier": "both", "members": ["allow-go", "svc:allow-stop"]}]})");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }

    std::expected<ResolvedCapabilities, std::string> resolve(const std::string& capability,
                                                             std::string target = "linux") {
        write("capability.json", capability);
        return codegen::resolve_files({.capability_files = {dir_ / "capability.json"},
                                       .manifest_files = manifests_,
                                       .target_platform = std::move(target)});
    }

    static std::string capability_with(const std::string& references) {
        return R"({"identifier": "c", "windows": ["main"], "permissions": [)" + references + "]}";
    }

    fs::path dir_;
    std::vector<fs::path> manifests_;
};

TEST_F(BrokenInputs, UnknownReferencesAreErrorsNamingThem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("nowhere:default")", "nowhere"},
        {R"("svc:allow-fly")", "svc:allow-fly"},
        {R"("svc:no-such-set")", "svc:no-such-set"},
        {R"("allow-go")", "allow-go"},
    };
    for (const auto& [reference, named] : cases) {
        const auto resolved = resolve(capability_with(reference));
        ASSERT_FALSE(resolved) << reference;
        EXPECT_NE(resolved.error().find(named), std::string::npos) << resolved.error();
    }
}

TEST_F(BrokenInputs, ASetThatContainsItselfIsAnError) {
    write("loop.json", R"({"manifest": "loop", "default": ["a"],
        "sets": [{"identifier": "a", "members": ["b"]}, {"identifier": "b", "members": ["a"]}]})");
    manifests_ = {dir_ / "svc.json", dir_ / "loop.json"};
    const auto resolved = resolve(capability_with(R"("loop:default")"));
    ASSERT_FALSE(resolved);
    EXPECT_NE(resolved.error().find("contains itself"), std::string::npos) << resolved.error();
}

TEST_F(BrokenInputs, MalformedManifestsAreErrorsNamingTheFileAndKey) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"manifest": "m", "commandz": []})", "commandz"},
        {R"({"manifest": "m", "commands": "go"})", "commands"},
        {R"({"manifest": "m", "commands": ["go"],
             "permissions": [{"identifier": "x", "allow": ["gone"]}]})",
         "gone"},
        {R"({"manifest": "m", "commands": ["go", "go"]})", "go"},
        {R"({"manifest": "m", "permissions": [{"identifier": "x", "colour": 1}]})", "colour"},
        {R"({"manifest": "m", "commands": ["go"],
             "sets": [{"identifier": "allow-go", "members": []}]})",
         "allow-go"},
        {R"({"manifest": "m", )", "bad.json"},
    };
    for (const auto& [text, named] : cases) {
        write("bad.json", text);
        manifests_ = {dir_ / "bad.json"};
        const auto resolved = resolve(capability_with(""));
        ASSERT_FALSE(resolved) << text;
        EXPECT_NE(resolved.error().find(named), std::string::npos) << resolved.error();
        EXPECT_NE(resolved.error().find("bad.json"), std::string::npos) << resolved.error();
    }
}

TEST_F(BrokenInputs, SetsExpandInOrderAcrossTheirOwnManifest) {
    const auto resolved = resolve(capability_with(R"("svc:both", "svc:default")"));
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(resolved->allowed.at("plugin:svc|go").size(), 2u);
    EXPECT_EQ(resolved->allowed.at("plugin:svc|stop").size(), 1u);
}

TEST_F(BrokenInputs, ACommandPermissionWithScopeGetsACommandScope) {
    const auto resolved = resolve(capability_with(R"("svc:scoped", "svc:scoped")"));
    ASSERT_TRUE(resolved) << resolved.error();
    const auto& grants = resolved->allowed.at("plugin:svc|go");
    ASSERT_EQ(grants.size(), 2u);
    EXPECT_EQ(grants[0].scope, 0u);
    EXPECT_EQ(grants[1].scope, 1u);
    ASSERT_EQ(resolved->command_scopes.size(), 2u);
    EXPECT_EQ(paths(resolved->command_scopes.at(1).allow), std::vector<std::string>{"$APPDATA/**"});
    EXPECT_TRUE(resolved->global_scopes.empty());
}

TEST_F(BrokenInputs, ACapabilityForOtherPlatformsGrantsNothing) {
    const auto resolved = resolve(
        R"({"identifier": "c", "windows": ["main"], "permissions": ["svc:default"],
            "platforms": ["windows"]})",
        "linux");
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_TRUE(resolved->allowed.empty());
}

TEST_F(BrokenInputs, RemoteAddressesGetGrantsOfTheirOwn) {
    const auto resolved = resolve(R"({"identifier": "c", "windows": ["main"], "local": false,
                    "remote": {"urls": ["https://*.example.org"]}, "permissions": ["svc:default"]})");
    ASSERT_TRUE(resolved) << resolved.error();
    const auto& grants = resolved->allowed.at("plugin:svc|go");
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_TRUE(grants[0].remote);
    EXPECT_EQ(grants[0].remote_url, "https://*.example.org");
}

}  // namespace
