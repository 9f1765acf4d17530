#include <gtest/gtest.h>

#include "process/process.hpp"
#include "service_test_host.hpp"

namespace {

using windhover::testing::call;
using windhover::testing::TestHost;

struct ProcessTest : ::testing::Test {
    TestHost host;
    std::unique_ptr<windhover::Service> service = windhover::process::make();
    void SetUp() override { ASSERT_TRUE(service->initialise(host, std::nullopt)); }
};

TEST_F(ProcessTest, ExitHandsTheStatusToTheHostAfterAnswering) {
    struct Case {
        nlohmann::json code;
        int expected;
    };
    const Case cases[] = {
        {3, 3},
        {0, 0},
        {-1, -1},
        {2147483647, 2147483647},
        {-2147483647 - 1, -2147483647 - 1},
        {nlohmann::json::parse("7"), 7},  // as the bridge decodes it: unsigned
    };
    std::vector<int> expected;
    for (const auto& c : cases) {
        const auto result = call(*service, "exit", {{"code", c.code}});
        ASSERT_TRUE(result) << c.code.dump() << ": " << result.error();
        expected.push_back(c.expected);
    }
    EXPECT_EQ(host.exits(), expected);
}

TEST_F(ProcessTest, ExitRefusesAStatusThatIsNotASigned32BitInteger) {
    const nlohmann::json args[] = {
        nlohmann::json::object(),  {{"code", 2147483648LL}},
        {{"code", -2147483649LL}}, {{"code", nlohmann::json::parse("18446744073709551615")}},
        {{"code", 3.5}},           {{"code", "3"}},
        {{"code", true}},          {{"code", nullptr}},
    };
    for (const auto& a : args) {
        const auto result = call(*service, "exit", a);
        ASSERT_FALSE(result) << a.dump();
        EXPECT_EQ(result.error(), "invalid argument code: expected a signed 32-bit integer");
    }
    EXPECT_TRUE(host.exits().empty());
}

TEST_F(ProcessTest, RestartAsksTheHostToStartAnew) {
    ASSERT_TRUE(call(*service, "restart", nlohmann::json::object()));
    EXPECT_EQ(host.restarts(), 1);
    EXPECT_TRUE(host.exits().empty());
}

TEST(ProcessSettings, NoneOrEmptyStartsAndAnythingElseIsRefused) {
    TestHost host;
    EXPECT_TRUE(windhover::process::make()->initialise(host, std::nullopt));
    EXPECT_TRUE(windhover::process::make()->initialise(host, nlohmann::json::object()));
    EXPECT_FALSE(windhover::process::make()->initialise(host, nlohmann::json{{"x", 1}}));
}

}  // namespace
