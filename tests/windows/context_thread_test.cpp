// The context is built once, on a thread of its own with an 8 MiB stack reservation. (Wine
// backs a thread's whole stack at once, so whether it is committed up front cannot be told
// here; the reservation is what CreateThread is asked for and what this checks.)
#include <windows.h>

#include <gtest/gtest.h>

#include "context.hpp"
#include "windhover/context_thread.hpp"

namespace {

struct Observed {
    DWORD thread = 0;
    ULONG_PTR stack_low = 0, stack_high = 0;
    int builds = 0;
} observed;

std::expected<windhover::Context, std::string> observe_then_build() {
    observed.thread = GetCurrentThreadId();
    GetCurrentThreadStackLimits(&observed.stack_low, &observed.stack_high);
    ++observed.builds;
    return kestrava::build_context();
}

TEST(ContextThread, BuildsOnceOnAThreadWithAnEightMebibyteStackReservation) {
    const auto context = windhover::run_on_context_thread(&observe_then_build);
    ASSERT_TRUE(context.has_value()) << context.error();
    EXPECT_EQ(context->config.identifier, "com.tiberlune.kestrava.content.engine");
    EXPECT_EQ(observed.builds, 1);
    EXPECT_NE(observed.thread, GetCurrentThreadId());
    EXPECT_EQ(observed.stack_high - observed.stack_low, windhover::context_thread_stack);
}

}  // namespace
