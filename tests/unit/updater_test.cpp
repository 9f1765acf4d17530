#include <gtest/gtest.h>

#include "service_test_host.hpp"
#include "updater/updater.hpp"

namespace {

using windhover::ErrorKind;
using windhover::testing::call;
using windhover::testing::TestHost;

windhover::Expected<std::unique_ptr<windhover::Service>> start(
    const std::optional<nlohmann::json>& settings) {
    TestHost host;
    return windhover::updater::make().make(host, settings ? &*settings : nullptr);
}

TEST(UpdaterSettings, WithoutEndpointsTheLaunchGoesOn) {
    EXPECT_TRUE(start(std::nullopt));
    EXPECT_TRUE(start(nlohmann::json(nullptr)));
    EXPECT_TRUE(start(nlohmann::json::object()));
    EXPECT_TRUE(start(nlohmann::json{{"endpoints", nlohmann::json::array()}}));
    EXPECT_TRUE(start(nlohmann::json{{"pubkey", "dW50cnVzdGVk"}}));
}

TEST(UpdaterSettings, EndpointsStopTheLaunchWithTheReason) {
    struct Case {
        nlohmann::json settings;
        ErrorKind kind;
        std::string names;  // what the message must name
    };
    const Case cases[] = {
        {{{"endpoints", {"https://updates.example/latest.json"}}},
         ErrorKind::bad_argument,
         "pubkey"},
        {{{"endpoints", {"https://updates.example/latest.json"}}, {"pubkey", ""}},
         ErrorKind::bad_argument,
         "pubkey"},
        {{{"endpoints", {"http://updates.example/latest.json"}}, {"pubkey", "a2V5"}},
         ErrorKind::bad_argument,
         "http://updates.example/latest.json"},
        {{{"endpoints", {"https:///latest.json"}}, {"pubkey", "a2V5"}},
         ErrorKind::bad_argument,
         "https:///latest.json"},
        {{{"endpoints", {"ftp://updates.example"}}},
         ErrorKind::bad_argument,
         "ftp://updates.example"},
        {{{"endpoints", "https://updates.example"}, {"pubkey", "a2V5"}},
         ErrorKind::bad_argument,
         "endpoints"},
        {{{"endpoints", {42}}, {"pubkey", "a2V5"}}, ErrorKind::bad_argument, "endpoints[0]"},
        {{{"pubkey", 42}}, ErrorKind::bad_argument, "pubkey"},
        {{{"endpionts", {}}}, ErrorKind::bad_argument, "endpionts"},
        {nlohmann::json::array(), ErrorKind::bad_argument, ""},
        {{{"endpoints", {"HTTPS://updates.example/{{target}}"}}, {"pubkey", "a2V5"}},
         ErrorKind::refused,
         "not supported"},
    };
    for (const auto& c : cases) {
        const auto result = start(c.settings);
        ASSERT_FALSE(result) << c.settings.dump();
        EXPECT_EQ(result.error().kind, c.kind) << c.settings.dump();
        EXPECT_NE(result.error().message.find(c.names), std::string::npos)
            << c.settings.dump() << ": " << result.error().message;
    }
}

TEST(UpdaterCommands, EveryCommandRefusesWithoutAnEndpoint) {
    TestHost host;
    auto service = windhover::testing::make(windhover::updater::make(), host);
    for (const auto* command : {"check", "download", "install", "download_and_install"}) {
        const auto result = call(*service, command, nlohmann::json::object());
        ASSERT_FALSE(result) << command;
        EXPECT_EQ(result.error().kind, ErrorKind::refused) << command;
        EXPECT_NE(result.error().message.find("no update"), std::string::npos) << command;
    }
}

}  // namespace
