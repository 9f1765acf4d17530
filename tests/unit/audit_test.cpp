// The audit tool against the access decision itself: for every command the permission
// catalogue names, from the main window's own content, from a remote page in the main window
// and from another window, the tool gives the decision authorize_call gives, with the grants
// that let the call through; and for paths, the fs service's own verdict with the entry behind it.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <windhover/capability_data.hpp>
#include <windhover/directories.hpp>

#include "context.hpp"
#include "files/path_check.hpp"

namespace {

namespace fs = std::filesystem;
using windhover::Caller;
using windhover::Origin;

const windhover::Context& context() {
    static const auto built = kestrava::build_context();
    if (!built) throw std::runtime_error(built.error());
    return *built;
}

// Runs the tool with `arguments` and `input` on its standard input; its output lines.
std::vector<std::string> tool(const std::string& arguments, const std::string& input = "") {
    // One folder per test process: CTest runs the tests of this file side by side.
    const auto dir = fs::temp_directory_path() / ("audit-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "in") << input;
    const auto command = std::string(AUDIT_TOOL) + " " + arguments + " < " + (dir / "in").string() +
                         " > " + (dir / "out").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream out(dir / "out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    fs::remove_all(dir);
    return lines;
}

std::set<std::string> catalogue_commands() {
    std::set<std::string> names;
    for (const auto& manifest : context().capabilities.source()->catalogue) {
        std::string service(manifest.key);
        if (service.starts_with("core:")) service.erase(0, 5);
        for (const auto& permission : manifest.permissions)
            for (const auto list : {permission.allow_commands, permission.deny_commands})
                for (const auto command : list)
                    names.insert("plugin:" + service + "|" + std::string(command));
    }
    return names;
}

TEST(Audit, ListsEveryCommandOfTheCatalogue) {
    const auto listed = tool("catalogue");
    const auto expected = catalogue_commands();
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size());
    EXPECT_GT(expected.size(), context().capabilities.source()->allowed.size());
}

TEST(Audit, GivesTheAccessDecisionForEveryCommandAndCaller) {
    struct Asker {
        std::string question;  // as the tool reads it
        Caller caller;
    };
    const Asker askers[] = {
        {"main local", {.window = "main", .webview = "main"}},
        {"main remote",
         {.window = "main",
          .webview = "main",
          .origin = Origin::remote,
          .url = "https://example.org/"}},
        {"other local", {.window = "other", .webview = "other"}},
    };
    const auto catalogue = catalogue_commands();
    std::vector<std::string> commands(catalogue.begin(), catalogue.end());
    commands.push_back("plugin:nothing|at_all");
    std::string input;
    for (const auto& command : commands)
        for (const auto& asker : askers) input += command + " " + asker.question + "\n";
    const auto answers = tool("check", input);
    ASSERT_EQ(answers.size(), commands.size() * std::size(askers));

    std::size_t line = 0, allowed = 0;
    for (const auto& command : commands)
        for (const auto& asker : askers) {
            const auto& answer = answers[line++];
            SCOPED_TRACE(command + " from " + asker.question + ": " + answer);
            const auto decision = context().capabilities.authorize_call(command, asker.caller);
            if (!decision) {
                EXPECT_TRUE(answer.starts_with("refused " + command + " "));
                EXPECT_TRUE(answer.ends_with(": " + decision.error().message));
                continue;
            }
            ++allowed;
            std::string by;
            for (const auto* grant : *decision)
                by += (by.empty() ? "" : "; ") + std::string(grant->granted_by);
            EXPECT_FALSE(by.empty());
            EXPECT_TRUE(answer.starts_with("allowed " + command + " "));
            EXPECT_TRUE(answer.ends_with(" by " + by));
        }
    // The granted names, from the main window's own content only.
    EXPECT_EQ(allowed, context().capabilities.source()->allowed.size());
}

TEST(Audit, NamesThePermissionAndSetsBehindAGrant) {
    const auto answer = tool("command 'plugin:fs|read_dir'");
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0],
              "allowed plugin:fs|read_dir for main/local by default: fs:default > "
              "fs:read-app-specific-dirs-recursive > fs:allow-read-dir");
}

TEST(Audit, JudgesPathsAsTheFsServiceDoesAndNamesTheEntry) {
    const std::string identifier(context().config.identifier);
    const windhover::files::DirectoryLookup lookup = [&](windhover::BaseDirectory which) {
        return windhover::locate_directory(which, identifier);
    };
    const Caller main{.window = "main", .webview = "main"};
    const auto grants = context().capabilities.authorize_call("plugin:fs|read_file", main);
    ASSERT_TRUE(grants);
    const auto scopes = windhover::files::scopes_for(context().capabilities, *grants);

    struct Case {
        std::string path;
        std::string entry;  // the end of the tool's verdict
    };
    const Case cases[] = {
        {"$APPDATA/notes/today.txt",
         R"(allow entry 9 {"path":"$APPDATA/**"} of the fs service scope)"},
        {"$APPDATA", R"(allow entry 2 {"path":"$APPDATA"} of the fs service scope)"},
        {"$APPLOCALDATA/webview/data/storage/x",
         R"(deny entry 2 {"path":"$APPLOCALDATA/webview/**"} of the fs service scope)"},
        {"$APPCACHE/../../../etc/passwd", "no allow entry matches"},
        {"/etc/passwd", "no allow entry matches"},
        {"$HOME/notes.txt", "no allow entry matches"},
    };
    for (const auto& [path, entry] : cases) {
        SCOPED_TRACE(path);
        const auto answer = tool("path '" + path + "'");
        ASSERT_EQ(answer.size(), 2u);
        EXPECT_TRUE(answer[0].starts_with("allowed plugin:fs|read_file for main/local"));
        const bool service_allows = windhover::files::check_path(path, scopes, lookup).has_value();
        EXPECT_TRUE(answer[1].starts_with(service_allows ? "allowed path " : "refused path "))
            << answer[1];
        EXPECT_TRUE(answer[1].ends_with(entry)) << answer[1];
    }

    const auto refused = tool("path '$APPDATA/x' --window other");
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1], "path $APPDATA/x not reached: the call is refused");
}

}  // namespace
