// docs/commands.md against the services themselves: every command each service serves is
// listed under it, with exactly the arguments it takes where the service names them, and every
// command the capability set grants is listed. A reference that drifts from the code fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <windhover/capability_data.hpp>

#include "all_services.hpp"
#include "context.hpp"
#include "granted_commands.hpp"

namespace windhover {
namespace {

struct Documented {
    std::map<std::string, std::map<std::string, std::set<std::string>>>
        commands;                                            // service -> command -> arguments
    std::map<std::string, std::set<std::string>> mentioned;  // every `name` in a section
};

// Argument names are the `quoted` words of the second column outside parentheses.
std::set<std::string> argument_names(std::string cell) {
    std::string outside;
    int depth = 0;
    for (const char c : cell) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (depth == 0)
            outside += c;
    }
    std::set<std::string> names;
    const std::regex quoted("`([a-zA-Z_]+)`");
    for (std::sregex_iterator it(outside.begin(), outside.end(), quoted), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

Documented read_reference() {
    std::ifstream file(COMMANDS_MD);
    EXPECT_TRUE(file) << COMMANDS_MD;
    Documented out;
    std::string line, service;
    bool command_table = false;  // inside a table whose first column is "command"
    const std::regex heading("^## ([a-z_]+)$"), row("^\\| `([a-z_]+)` \\| ([^|]*) \\|"),
        word("`([a-z_]+)`");
    while (std::getline(file, line)) {
        std::smatch match;
        if (std::regex_match(line, match, heading)) {
            service = match[1];
            continue;
        }
        if (service.empty()) continue;
        if (line.starts_with("| command |")) command_table = true;
        if (line.empty()) command_table = false;
        for (std::sregex_iterator it(line.begin(), line.end(), word), end; it != end; ++it)
            out.mentioned[service].insert((*it)[1]);
        if (command_table && std::regex_search(line, match, row))
            out.commands[service][match[1]] = argument_names(match[2]);
    }
    return out;
}

TEST(CommandReference, ListsEveryServedCommandWithTheArgumentsItTakes) {
    // The services only hold on to the platform when built; listing their commands asks it
    // nothing.
    testing::AllServices all;
    const auto reference = read_reference();

    for (const auto& [name, service] : all.services) {
        if (name.starts_with("__")) continue;  // the shell's own channel
        const auto documented = reference.commands.find(name);
        ASSERT_NE(documented, reference.commands.end()) << "no section for " << name;
        std::set<std::string> served;
        for (const auto& command : service->commands()) {
            const std::string command_name(command.name);
            served.insert(command_name);
            const auto entry = documented->second.find(command_name);
            if (entry == documented->second.end()) {
                ADD_FAILURE() << name << "|" << command_name << " is served but not documented";
                continue;
            }
            const std::set<std::string> takes(command.arguments.begin(), command.arguments.end());
            EXPECT_EQ(entry->second, takes)
                << name << "|" << command_name << ": the arguments differ";
        }
        for (const auto& [command_name, arguments] : documented->second)
            EXPECT_TRUE(served.contains(command_name))
                << name << "|" << command_name << " is documented but not served";
    }
}

TEST(CommandReference, ListsEveryGrantedCommand) {
    auto context = kestrava::build_context();
    ASSERT_TRUE(context) << context.error();
    const auto reference = read_reference();
    std::size_t granted = 0;
    for (const auto& entry : context->capabilities.source()->allowed) {
        const std::string full(entry.command);
        const auto bar = full.find('|');
        const auto service = full.substr(7, bar - 7), command = full.substr(bar + 1);
        ++granted;
        const auto section = reference.mentioned.find(service);
        EXPECT_TRUE(section != reference.mentioned.end() && section->second.contains(command))
            << full;
    }
    EXPECT_EQ(granted, granted::full_names().size());
}

}  // namespace
}  // namespace windhover
