#include <gtest/gtest.h>

#include "service_test_host.hpp"
#include "updater/updater.hpp"

namespace {

using windhover::testing::call;
using windhover::testing::TestHost;

std::expected<void, std::string> initialise(const std::optional<nlohmann::json>& settings) {
    TestHost host;
    return windhover::updater::make()->initialise(host, settings);
}

TEST(UpdaterSettings, WithoutEndpointsTheLaunchGoesOn) {
    EXPECT_TRUE(initialise(std::nullopt));
    EXPECT_TRUE(initialise(nlohmann::json(nullptr)));
    EXPECT_TRUE(initialise(nlohmann::json::object()));
    EXPECT_TRUE(initialise(nlohmann::json{{"endpoints", nlohmann::json::array()}}));
    EXPECT_TRUE(initialise(nlohmann::json{{"pubkey", "dW50cnVzdGVk"}}));
}

TEST(UpdaterSettings, EndpointsStopTheLaunchWithTheReason) {
    struct Case {
        nlohmann::json settings;
        std::string error;
    };
    const Case cases[] = {
        {{{"endpoints", {"https://updates.example/latest.json"}}},
         "updater endpoints are configured without a pubkey: updates could not be verified"},
        {{{"endpoints", {"https://updates.example/latest.json"}}, {"pubkey", ""}},
         "updater endpoints are configured without a pubkey: updates could not be verified"},
        {{{"endpoints", {"http://updates.example/latest.json"}}, {"pubkey", "a2V5"}},
         "updater endpoint is not an https URL: http://updates.example/latest.json"},
        {{{"endpoints", {"https:///latest.json"}}, {"pubkey", "a2V5"}},
         "updater endpoint is not an https URL: https:///latest.json"},
        {{{"endpoints", {"ftp://updates.example"}}},
         "updater endpoint is not an https URL: ftp://updates.example"},
        {{{"endpoints", "https://updates.example"}, {"pubkey", "a2V5"}},
         "updater setting endpoints must be a list of URLs"},
        {{{"endpoints", {42}}, {"pubkey", "a2V5"}},
         "updater setting endpoints must be a list of URLs"},
        {{{"pubkey", 42}}, "updater setting pubkey must be a string"},
        {nlohmann::json::array(), "updater settings must be an object"},
        {{{"endpoints", {"HTTPS://updates.example/{{target}}"}}, {"pubkey", "a2V5"}},
         "updates from endpoints are not supported by this build: no update could be fetched or "
         "verified"},
    };
    for (const auto& c : cases) {
        const auto result = initialise(c.settings);
        ASSERT_FALSE(result) << c.settings.dump();
        EXPECT_EQ(result.error(), c.error) << c.settings.dump();
    }
}

TEST(UpdaterCommands, EveryCommandRefusesWithoutAnEndpoint) {
    TestHost host;
    auto service = windhover::updater::make();
    ASSERT_TRUE(service->initialise(host, std::nullopt));
    const auto check = call(*service, "check", nlohmann::json::object());
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error(), "no update endpoint is configured");
    for (const auto* command : {"download", "install", "download_and_install"}) {
        const auto result = call(*service, command, nlohmann::json::object());
        ASSERT_FALSE(result) << command;
        EXPECT_FALSE(result.error().empty());
    }
}

}  // namespace
