// When a window's renderer dies: reloaded, until the third death within a minute stops the
// window on the plain page for good. Each case is a list of deaths, at milliseconds since the
// first, and what the window does after each.

#include "core/renderer_restarts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using windhover::RendererRestarts;
using windhover::RendererVerdict;
using Clock = RendererRestarts::Clock;

constexpr auto reload = RendererVerdict::reload;
constexpr auto stop = RendererVerdict::stop;
constexpr auto none = RendererVerdict::none;

struct Case {
    const char* name;
    std::vector<long long> at_ms;
    std::vector<RendererVerdict> verdicts;
};

const std::vector<Case> cases = {
    {"one death reloads", {0}, {reload}},
    {"two deaths in a minute reload both times", {0, 1'000}, {reload, reload}},
    {"the third death in a minute stops", {0, 1'000, 2'000}, {reload, reload, stop}},
    {"three at the same instant stop", {0, 0, 0}, {reload, reload, stop}},
    {"the third just inside the minute stops", {0, 30'000, 59'999}, {reload, reload, stop}},
    {"a death a full minute old no longer counts", {0, 30'000, 60'000}, {reload, reload, reload}},
    {"deaths spread out never stop",
     {0, 40'000, 80'000, 120'000, 160'000},
     {reload, reload, reload, reload, reload}},
    {"a burst after quiet deaths stops on its own third",
     {0, 61'000, 200'000, 200'500, 201'000},
     {reload, reload, reload, reload, stop}},
    {"the window counts the latest minute, not fixed minutes",
     {0, 50'000, 70'000, 100'000},
     {reload, reload, reload, stop}},
    {"a stopped window does nothing more",
     {0, 1, 2, 3, 120'000},
     {reload, reload, stop, none, none}},
};

TEST(RendererRestarts, DeathsAndWhatTheWindowDoes) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.at_ms.size(), c.verdicts.size());
        const auto start = Clock::time_point{} + std::chrono::hours(1);
        Clock::time_point now = start;
        RendererRestarts restarts([&now] { return now; });
        for (std::size_t i = 0; i < c.at_ms.size(); ++i) {
            now = start + std::chrono::milliseconds(c.at_ms[i]);
            EXPECT_EQ(restarts.died(), c.verdicts[i]) << "death " << i;
            EXPECT_EQ(restarts.stopped(), c.verdicts[i] != reload) << "death " << i;
        }
    }
}

// The stopped page must not start anything of its own: no script, nothing it loads.
TEST(RendererRestarts, TheStoppedPageRunsAndLoadsNothing) {
    const std::string page(windhover::stopped_page_html);
    for (const char* part : {"<script", "src=", "href=", "url(", "@import"})
        EXPECT_EQ(page.find(part), std::string::npos) << part;
}

}  // namespace
