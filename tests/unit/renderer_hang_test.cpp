#include "core/renderer_hang.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using windhover::RendererHang;
using namespace std::chrono_literals;

struct Reports {
    const char* name;
    std::vector<std::chrono::seconds> at;  // since the first, as the runtime raises them
    std::vector<bool> given_up;            // what each report answers
};

TEST(RendererHang, AHangIsGivenUpOnceItOutlastsTheLimit) {
    const Reports cases[] = {
        {"a 15 s hang that recovers", {0s, 5s, 10s, 15s}, {false, false, false, false}},
        {"one that never recovers",
         {0s, 5s, 10s, 15s, 20s, 25s, 30s, 35s},
         {false, false, false, false, false, false, true, false}},
        // A silence longer than the runtime leaves between reports: the first hang ended there.
        {"two hangs apart",
         {0s, 5s, 10s, 40s, 45s, 50s, 55s, 60s, 65s, 70s},
         {false, false, false, false, false, false, false, false, false, true}},
        {"reports as far apart as the runtime may leave them",
         {0s, 15s, 30s},
         {false, false, true}},
    };
    for (const auto& reports : cases) {
        SCOPED_TRACE(reports.name);
        RendererHang::Clock::time_point now{};
        const auto start = now;
        RendererHang hang(RendererHang::default_limit, [&] { return now; });
        std::vector<bool> answers;
        for (const auto at : reports.at) {
            now = start + at;
            answers.push_back(hang.reported());
        }
        EXPECT_EQ(answers, reports.given_up);
    }
}

TEST(RendererHang, ARendererThatAnswersEndsTheHang) {
    RendererHang::Clock::time_point now{};
    RendererHang hang(30s, [&] { return now; });
    for (; now < RendererHang::Clock::time_point{} + 30s; now += 5s) EXPECT_FALSE(hang.reported());
    EXPECT_TRUE(hang.hanging());
    // A message from the page 25 s into the hang: the reports after it are a new hang's.
    hang.answered();
    EXPECT_FALSE(hang.hanging());
    const auto again = now;
    for (; now < again + 30s; now += 5s) EXPECT_FALSE(hang.reported());
    EXPECT_TRUE(hang.reported());
}

}  // namespace
