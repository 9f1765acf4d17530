// tests/builtin_calls.json, the one table of calls both bridge tests walk, against the shell
// itself: it names every command the capability grants and nothing else, each once, and each of a
// registered service names a command that service serves. A command added or taken away shows here
// first, not as a count in a bridge test.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include <windhover/capability_data.hpp>

#include "all_services.hpp"
#include "context.hpp"

namespace windhover {
namespace {

nlohmann::json read_table() {
    std::ifstream file(BUILTIN_CALLS_JSON);
    EXPECT_TRUE(file) << BUILTIN_CALLS_JSON;
    return nlohmann::json::parse(file);
}

// "<service>|<command>" of every command each registered service serves, by service.
std::map<std::string, std::set<std::string>> registered() {
    testing::AllServices all;
    std::map<std::string, std::set<std::string>> out;
    for (const auto& [name, service] : all.services)
        for (const auto& command : service->commands())
            out[name].insert(name + "|" + std::string(command.name));
    return out;
}

TEST(BuiltinCalls, TheTableCallsEveryGrantedCommandOnce) {
    auto context = kestrava::build_context();
    ASSERT_TRUE(context) << context.error();
    std::set<std::string> granted;
    for (const auto& entry : context->capabilities.source()->allowed)
        granted.insert(std::string(entry.command).substr(std::string_view("plugin:").size()));

    const auto table = read_table();
    std::set<std::string> listed;
    for (const auto& row : table.at("rows")) {
        const auto name = row.at("name").get<std::string>();
        EXPECT_TRUE(listed.insert(name).second) << name << " is in the table twice";
    }
    for (const auto& [name, why] : table.at("left_out").items()) {
        EXPECT_FALSE(why.get<std::string>().empty()) << name;
        EXPECT_TRUE(listed.insert(name).second) << name << " is both called and left out";
    }
    EXPECT_EQ(listed, granted);
}

TEST(BuiltinCalls, EachCallOfARegisteredServiceNamesACommandItServes) {
    const auto served = registered();
    const auto table = read_table();
    auto check = [&](const std::string& name) {
        const auto service = served.find(name.substr(0, name.find('|')));
        // A granted service the shell does not register answers "not found", which the bridge
        // tests expect of it.
        if (service == served.end()) return;
        EXPECT_TRUE(service->second.contains(name)) << name << " is not served";
    };
    for (const auto& row : table.at("rows")) check(row.at("name").get<std::string>());
    for (const auto& step : table.at("setup")) check(step.at("cmd").get<std::string>());
    for (const auto& [name, why] : table.at("left_out").items()) check(name);
}

}  // namespace
}  // namespace windhover
