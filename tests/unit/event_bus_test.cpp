// Listeners in pages and in native code: who hears an emit, who hears an emit to one window,
// who may remove a listener, and what goes when a page does; how many a page may have, and what
// the call-backs of one emit hold of their pages' budgets.
#include <gtest/gtest.h>

#include <set>

#include "core/event_bus.hpp"

namespace windhover {
namespace {

using nlohmann::json;

struct Sent {
    PageId page;
    std::uint64_t callback;
    json message;
};

class EventBusTest : public ::testing::Test {
  protected:
    EventBusTest() {
        for (const PageId page : {1, 2}) budget.open(page);
    }
    PageBudget budget;
    std::vector<Sent> sent;
    std::vector<CallBack> held;  // with `hold`, the call-backs wait here as at the transport
    bool hold = false;
    std::set<PageId> gone;
    EventBus bus{budget, [this](PageId page, std::uint64_t callback, CallBack call_back) {
                     sent.push_back({page, callback, json::parse(call_back.text())});
                     if (hold) held.push_back(std::move(call_back));
                     return !gone.contains(page);
                 }};
};

TEST_F(EventBusTest, AnEmitReachesEveryListenerOfItsNameAndAnEmitToALabelOnlyThatWindow) {
    const auto main_id = *bus.listen_page("take", 1, "main", 11);
    const auto other_id = *bus.listen_page("take", 2, "other", 22);
    ASSERT_TRUE(bus.listen_page("cut", 2, "other", 23));
    std::vector<Event> heard;
    ASSERT_TRUE(
        bus.listen("take", std::nullopt, [&](const Event& event) { heard.push_back(event); }));

    ASSERT_TRUE(bus.emit("take", {{"n", 1}}));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, (json{{"event", "take"}, {"id", main_id}, {"payload", {{"n", 1}}}}));
    EXPECT_EQ(sent[1].page, 2u);
    EXPECT_EQ(sent[1].callback, 22u);
    ASSERT_EQ(heard.size(), 1u);

    sent.clear();
    ASSERT_TRUE(bus.emit_to("other", "take", "x"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message,
              (json{{"event", "take"}, {"id", other_id}, {"payload", "x"}, {"target", "other"}}));
    EXPECT_EQ(heard.size(), 1u) << "a native listener without a label hears only emits to everyone";

    sent.clear();
    ASSERT_TRUE(bus.emit_to("nobody", "take", nullptr));
    EXPECT_TRUE(sent.empty());
}

TEST_F(EventBusTest, ANativeListenerWithALabelHearsEmitsToThatLabel) {
    int heard = 0;
    ASSERT_TRUE(bus.listen("cue", "studio", [&](const Event&) { ++heard; }));
    ASSERT_TRUE(bus.emit_to("studio", "cue", 1));
    ASSERT_TRUE(bus.emit_to("main", "cue", 1));
    ASSERT_TRUE(bus.emit("cue", 1));
    EXPECT_EQ(heard, 2);
}

TEST_F(EventBusTest, OnlyThePageThatListensMayRemoveItsListener) {
    const auto id = *bus.listen_page("take", 1, "main", 11);
    EXPECT_FALSE(bus.unlisten_page(2, id));
    EXPECT_FALSE(bus.unlisten(id)) << "native code removes only native listeners";
    EXPECT_TRUE(bus.unlisten_page(1, id));
    EXPECT_FALSE(bus.unlisten_page(1, id));
    ASSERT_TRUE(bus.emit("take", 1));
    EXPECT_TRUE(sent.empty());
}

TEST_F(EventBusTest, APageThatWentAwayLosesItsListeners) {
    ASSERT_TRUE(bus.listen_page("take", 1, "main", 11));
    ASSERT_TRUE(bus.listen_page("cut", 1, "main", 12));
    ASSERT_TRUE(bus.listen_page("take", 2, "main", 21));
    gone.insert(2);
    ASSERT_TRUE(bus.emit("take", 1));  // page 2 refuses the delivery
    EXPECT_EQ(bus.size(), 2u);
    bus.drop_page(1);
    EXPECT_EQ(bus.size(), 0u);
}

TEST_F(EventBusTest, TheShellsOwnEventsCannotBeSentOrHeardThroughTheEventNames) {
    EXPECT_FALSE(bus.emit("windhover:close-requested", 1));
    EXPECT_FALSE(bus.listen_page("windhover:menu", 1, "main", 1));
    const auto id = *bus.listen_page("windhover:menu", 1, "main", 5, true);
    ASSERT_TRUE(bus.listen_page("windhover:menu", 2, "other", 6, true));
    bus.emit_shell_to_page(1, "menu", {{"id", "save"}});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message,
              (json{{"event", "menu"}, {"id", id}, {"payload", {{"id", "save"}}}}));
    bus.emit_shell("menu", 2);
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(EventBusTest, NamesAndLabelsAreChecked) {
    for (const std::string& bad :
         std::vector<std::string>{"", "two words", "caf\xc3\xa9", std::string(257, 'a'), "a.b"}) {
        EXPECT_FALSE(bus.emit(bad, 1)) << bad;
        EXPECT_FALSE(bus.emit_to(bad, "ok", 1)) << bad;
        EXPECT_FALSE(bus.listen_page(bad, 1, "main", 1)) << bad;
    }
    EXPECT_TRUE(bus.emit("scene/cut:1_a-b", 1));
    EXPECT_FALSE(bus.listen_page("take", 0, "main", 1)) << "page 0 is no page";
}

TEST_F(EventBusTest, AListenerMayEmitAndUnlistenFromItsOwnHandler) {
    std::optional<ListenerId> self;
    int heard = 0;
    self = *bus.listen("first", std::nullopt, [&](const Event&) {
        ++heard;
        bus.unlisten(*self);
        ASSERT_TRUE(bus.emit("second", 1));
    });
    ASSERT_TRUE(bus.listen_page("second", 1, "main", 9));
    ASSERT_TRUE(bus.emit("first", 1));
    ASSERT_TRUE(bus.emit("first", 1));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(EventBusTest, APageHasAtMostItsShareOfListeners) {
    for (std::size_t i = 0; i < EventBus::max_listeners_per_page; ++i)
        ASSERT_TRUE(bus.listen_page("take", 1, "main", i + 1));
    const auto refused = bus.listen_page("cut", 1, "main", 999);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::limit);
    EXPECT_TRUE(bus.listen_page("take", 2, "main", 1)) << "another page has a share of its own";
    const auto id = *bus.listen_page("take", 2, "main", 2);
    ASSERT_TRUE(bus.unlisten_page(2, id));
    bus.drop_page(1);
    EXPECT_TRUE(bus.listen_page("cut", 1, "main", 999)) << "a page's listeners went with it";
}

TEST_F(EventBusTest, OneEmitHeardByManyListenersHoldsItsPayloadOnceAPage) {
    for (std::uint64_t callback = 1; callback <= 200; ++callback)
        ASSERT_TRUE(bus.listen_page("take", 1, "main", callback));
    ASSERT_TRUE(bus.listen_page("take", 2, "other", 7));
    const std::string payload(64 << 10, 'p');
    hold = true;
    ASSERT_TRUE(bus.emit("take", payload));
    ASSERT_EQ(held.size(), 201u);
    // One copy of the encoded payload, shared by all the call-backs, and counted once a page.
    for (const auto& call_back : held) EXPECT_EQ(call_back.tail, held.front().tail);
    const auto tail = held.front().tail->text().size();
    EXPECT_GT(tail, payload.size());
    std::size_t heads = 0;
    for (const auto& call_back : held)
        if (call_back.claim.page() == 1) heads += call_back.claim.bytes();
    EXPECT_EQ(budget.bytes_held(1), tail + heads);
    EXPECT_LT(budget.bytes_held(1), tail + 200 * 1024) << "not 200 copies of the payload";
    EXPECT_GT(budget.bytes_held(2), tail);
    EXPECT_EQ(sent.back().message,
              (json{{"event", "take"}, {"id", sent.back().message["id"]}, {"payload", payload}}));
    held.clear();
    EXPECT_EQ(budget.bytes_held(1), 0u);
    EXPECT_EQ(budget.bytes_held(2), 0u);
}

TEST_F(EventBusTest, AnEmitAPageHasNoRoomForIsRefusedToItAndNamesTheLimit) {
    ASSERT_TRUE(bus.listen_page("take", 1, "main", 1));
    ASSERT_TRUE(bus.listen_page("take", 2, "other", 2));
    auto full = budget.reserve(1, budget.limits().bytes - 100);
    ASSERT_TRUE(full);
    const auto refused = bus.emit("take", std::string(1000, 'p'));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::limit);
    ASSERT_EQ(sent.size(), 1u) << "the page with room still hears it";
    EXPECT_EQ(sent[0].page, 2u);
    EXPECT_EQ(bus.size(), 2u) << "a page short of room keeps its listeners";
    *full = {};
    EXPECT_TRUE(bus.emit("take", std::string(1000, 'p')));

    // A page whose budget has closed has gone: its listeners go at the next emit.
    budget.close(1);
    EXPECT_TRUE(bus.emit("take", 1));
    EXPECT_EQ(bus.size(), 1u);
}

}  // namespace
}  // namespace windhover
