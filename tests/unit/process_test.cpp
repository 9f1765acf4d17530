#include <gtest/gtest.h>

#include "process/process.hpp"
#include "service_test_host.hpp"

namespace {

using windhover::testing::call;
using windhover::testing::TestHost;

struct ProcessTest : ::testing::Test {
    TestHost host;
    std::unique_ptr<windhover::Service> service =
        windhover::testing::make(windhover::process::make(), host);
};

TEST_F(ProcessTest, ExitHandsAStatusFrom0To255ToTheHostAfterAnswering) {
    struct Case {
        nlohmann::json code;
        int expected;
    };
    const Case cases[] = {
        {3, 3},
        {0, 0},
        {255, 255},
        {nlohmann::json::parse("7"), 7},  // as the bridge decodes it: unsigned
        {std::int64_t{42}, 42},           // and as C++ code builds it: signed
    };
    std::vector<int> expected;
    for (const auto& c : cases) {
        const auto result = call(*service, "exit", {{"code", c.code}});
        ASSERT_TRUE(result) << c.code.dump() << ": " << result.error().message;
        expected.push_back(c.expected);
    }
    EXPECT_EQ(host.exits(), expected);
}

// A process status carries 0 to 255; anything else would wrap (256 to 0: failure reported as
// success) or is no status at all.
TEST_F(ProcessTest, ExitRefusesAnythingButAStatusFrom0To255) {
    const nlohmann::json args[] = {
        {{"code", 256}},
        {{"code", -1}},
        {{"code", 2147483647}},
        {{"code", -2147483647 - 1}},
        {{"code", nlohmann::json::parse("18446744073709551615")}},
        {{"code", nlohmann::json::parse("-9223372036854775808")}},
        {{"code", 3.5}},
        {{"code", 3.0}},
        {{"code", "3"}},
        {{"code", true}},
        {{"code", nullptr}},
        nlohmann::json::object(),
    };
    for (const auto& a : args) {
        const auto result = call(*service, "exit", a);
        ASSERT_FALSE(result) << a.dump();
        EXPECT_EQ(result.error().kind, windhover::ErrorKind::bad_argument) << a.dump();
        EXPECT_NE(result.error().message.find("\"code\""), std::string::npos) << a.dump();
    }
    EXPECT_TRUE(host.exits().empty());
}

// Restart starts a new instance, then ends this one with status 0; requests that come while
// one is under way are refused, and a new instance that fails to start leaves this one running
// and free to try again.
TEST_F(ProcessTest, OneRestartAtATime) {
    struct Case {
        const char* what;
        int failing_starts;
        int requests;
        std::vector<std::string> answers;  // "" for success, else the error
        int starts;                        // new instances asked of the host
        std::vector<int> exits;
    };
    const std::string busy = "a restart is already under way";
    const std::string failed = "restart failed: no room for another";
    const Case cases[] = {
        {"one request", 0, 1, {""}, 1, {0}},
        {"a storm of five", 0, 5, {"", busy, busy, busy, busy}, 1, {0}},
        {"a first start that fails", 1, 3, {failed, "", busy}, 2, {0}},
        {"every start failing", 2, 2, {failed, failed}, 2, {}},
    };
    for (const auto& c : cases) {
        TestHost fresh;
        auto process = windhover::testing::make(windhover::process::make(), fresh);
        fresh.fail_instances(c.failing_starts);
        std::vector<std::string> answers;
        for (int i = 0; i < c.requests; ++i) {
            const auto result = call(*process, "restart", nlohmann::json::object());
            answers.push_back(result ? "" : result.error().message);
        }
        EXPECT_EQ(answers, c.answers) << c.what;
        EXPECT_EQ(fresh.instance_starts(), c.starts) << c.what;
        EXPECT_EQ(fresh.exits(), c.exits) << c.what;
    }
}

TEST(ProcessSettings, NoneOrEmptyStartsAndAnythingElseIsRefused) {
    TestHost host;
    const auto factory = windhover::process::make();
    const auto empty = nlohmann::json::object(), some = nlohmann::json{{"x", 1}};
    EXPECT_TRUE(factory.make(host, nullptr));
    EXPECT_TRUE(factory.make(host, &empty));
    const auto refused = factory.make(host, &some);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, windhover::ErrorKind::bad_argument);
}

}  // namespace
