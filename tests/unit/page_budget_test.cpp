// A page's one budget: claims reserve bytes and calls, refusals name the limit, claims give back
// what they hold when they go or shrink, pages keep apart, and a page that goes takes its budget
// with it. Then the holders that share one payload among many: a call-back's tail counts once a
// page, however many listeners hear it.
#include "windhover/page_budget.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "core/call_back.hpp"

namespace windhover {
namespace {

constexpr std::size_t limit = 1000;
const std::string too_many_bytes = "the page holds too many bytes (limit 1000 bytes)";

class Budget : public ::testing::Test {
  protected:
    Budget() {
        budget.open(1);
        budget.open(2);
    }
    PageBudget budget{{.bytes = limit, .calls = 2}};
};

TEST_F(Budget, ReservesUpToTheLimitAndRefusesPastItNamingTheLimit) {
    auto most = budget.reserve(1, 600);
    ASSERT_TRUE(most);
    auto rest = budget.reserve(1, 400);
    ASSERT_TRUE(rest) << "exactly the limit fits";
    EXPECT_EQ(budget.bytes_held(1), limit);
    const auto refused = budget.reserve(1, 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, too_many_bytes);
    EXPECT_EQ(budget.bytes_held(1), limit) << "a refusal holds nothing";

    // Another page has a budget of its own.
    EXPECT_TRUE(budget.reserve(2, limit));
    // More than any page may hold, near the top of the size range: refused, not wrapped round.
    EXPECT_EQ(budget.reserve(2, SIZE_MAX).error().message, too_many_bytes);
}

TEST_F(Budget, AClaimGivesBackWhatItHoldsWhenItGoes) {
    {
        auto claim = budget.reserve(1, 700);
        ASSERT_TRUE(claim);
        BudgetClaim moved = std::move(*claim);
        EXPECT_EQ(claim->bytes(), 0u) << "moved from: holds nothing, gives nothing back";
        *claim = {};
        EXPECT_EQ(budget.bytes_held(1), 700u);
        BudgetClaim assigned;
        assigned = std::move(moved);
        EXPECT_EQ(budget.bytes_held(1), 700u);
    }
    EXPECT_EQ(budget.bytes_held(1), 0u);

    // Let go of on other threads, all at once.
    std::vector<BudgetClaim> claims;
    for (int i = 0; i < 10; ++i) claims.push_back(std::move(*budget.reserve(1, 100)));
    std::vector<std::thread> threads;
    for (auto& claim : claims) threads.emplace_back([held = std::move(claim)] {});
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(budget.bytes_held(1), 0u);
}

TEST_F(Budget, AClaimGrowsWithinTheLimitAndShrinks) {
    auto claim = budget.reserve(1, 100);
    ASSERT_TRUE(claim);
    auto other = budget.reserve(1, 300);
    ASSERT_TRUE(other);
    ASSERT_TRUE(claim->resize(700));
    EXPECT_EQ(budget.bytes_held(1), 1000u);
    const auto grown = claim->resize(701);
    ASSERT_FALSE(grown);
    EXPECT_EQ(grown.error().message, too_many_bytes);
    EXPECT_EQ(claim->bytes(), 700u) << "a refused resize leaves the claim as it was";
    ASSERT_TRUE(claim->resize(50));
    EXPECT_EQ(budget.bytes_held(1), 350u);
    claim->give_back(20);
    other->give_back(5000);  // no more than it holds
    EXPECT_EQ(claim->bytes(), 30u);
    EXPECT_EQ(other->bytes(), 0u);
    EXPECT_EQ(budget.bytes_held(1), 30u);
}

TEST_F(Budget, CountsCallsInFlightApart) {
    auto first = budget.reserve_call(1);
    auto second = budget.reserve_call(1);
    ASSERT_TRUE(first && second);
    const auto third = budget.reserve_call(1);
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().kind, ErrorKind::limit);
    // A call's claim carries its answer's bytes as well.
    ASSERT_TRUE(first->resize(limit));
    EXPECT_EQ(budget.bytes_held(1), limit);
    *first = {};
    EXPECT_EQ(budget.calls_held(1), 1u);
    EXPECT_EQ(budget.bytes_held(1), 0u);
    EXPECT_TRUE(budget.reserve_call(1));
}

TEST_F(Budget, AnAnswerKeepsItsBytesAfterItsCallEnds) {
    auto answer = budget.reserve_call(1);
    ASSERT_TRUE(answer && answer->resize(300));
    auto call = answer->take_call();
    EXPECT_EQ(budget.calls_held(1), 1u);
    call = {};
    EXPECT_EQ(budget.calls_held(1), 0u);
    EXPECT_EQ(budget.bytes_held(1), 300u) << "the bytes stay with the answer";
    EXPECT_EQ(answer->take_call().page(), 1u);  // holds no call any more: gives back none
    EXPECT_EQ(budget.calls_held(1), 0u);
    *answer = {};
    EXPECT_EQ(budget.bytes_held(1), 0u);
}

TEST_F(Budget, APageThatGoesTakesItsBudgetWithIt) {
    auto claim = budget.reserve(1, 500);
    auto call = budget.reserve_call(1);
    ASSERT_TRUE(claim && call);
    EXPECT_TRUE(claim->live());
    budget.close(1);
    EXPECT_FALSE(claim->live());
    EXPECT_EQ(budget.reserve(1, 1).error().kind, ErrorKind::refused);
    EXPECT_EQ(budget.reserve_call(1).error().kind, ErrorKind::refused);
    EXPECT_EQ(claim->resize(600).error().kind, ErrorKind::refused);
    *claim = {};  // counts for nothing now
    *call = {};
    EXPECT_FALSE(budget.is_open(1));
    EXPECT_EQ(budget.bytes_held(2), 0u);

    // A claim that outlives the whole budget gives back nothing, safely.
    std::optional<BudgetClaim> late;
    {
        PageBudget gone;
        gone.open(7);
        late = std::move(*gone.reserve(7, 10));
    }
    EXPECT_FALSE(late->live());
    late.reset();
    EXPECT_FALSE(BudgetClaim().live()) << "a claim of no page";
}

TEST(ByteCountText, NamesWholeUnits) {
    EXPECT_EQ(byte_count_text(std::size_t{1} << 30), "1 GiB");
    EXPECT_EQ(byte_count_text(std::size_t{64} << 20), "64 MiB");
    EXPECT_EQ(byte_count_text(std::size_t{64} << 10), "64 KiB");
    EXPECT_EQ(byte_count_text(1536), "1536 bytes");
    EXPECT_EQ(byte_count_text(1), "1 byte");
}

TEST(SharedText, ACallBackTailCountsOnceForEachPageItGoesTo) {
    PageBudget budget({.bytes = 16 << 10, .calls = 1});
    budget.open(1);
    budget.open(2);
    auto tail = std::make_shared<const SharedText>(std::string(4000, 'x') + "}");
    std::vector<CallBack> sent;
    for (int listener = 0; listener < 3; ++listener) {
        auto call_back =
            call_back_to(budget, 1, "{\"id\":" + std::to_string(listener) + ",\"payload\":", tail);
        ASSERT_TRUE(call_back) << call_back.error();
        sent.push_back(std::move(*call_back));
    }
    const auto heads = [&] {
        std::size_t total = 0;
        for (const auto& call_back : sent) total += call_back.claim.bytes();
        return total;
    };
    EXPECT_EQ(budget.bytes_held(1), tail->text().size() + heads());
    EXPECT_EQ(sent[2].text(), "{\"id\":2,\"payload\":" + std::string(4000, 'x') + "}");

    // The other page holds its own count of the same text.
    auto elsewhere = call_back_to(budget, 2, "", tail);
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(budget.bytes_held(2), tail->text().size() + elsewhere->claim.bytes());

    // A page with too little room left refuses it, naming the limit.
    auto full = budget.reserve(2, budget.limits().bytes - budget.bytes_held(2));
    ASSERT_TRUE(full);
    const auto other_tail = std::make_shared<const SharedText>("1");
    EXPECT_EQ(call_back_to(budget, 2, "", other_tail).error().kind, ErrorKind::limit);

    // The tail is given back when the last holder of it goes.
    sent.clear();
    *elsewhere = {};
    *full = {};
    EXPECT_EQ(budget.bytes_held(1), tail->text().size());
    EXPECT_EQ(budget.bytes_held(2), tail->text().size());
    tail.reset();
    EXPECT_EQ(budget.bytes_held(1), 0u);
    EXPECT_EQ(budget.bytes_held(2), 0u);
}

}  // namespace
}  // namespace windhover
