// Listeners in pages and in native code: who hears an emit, who hears an emit to one window,
// who may remove a listener, and what goes when a page does.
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
    std::vector<Sent> sent;
    std::set<PageId> gone;
    EventBus bus{[this](PageId page, std::uint64_t callback, const json& message) {
        sent.push_back({page, callback, message});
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

}  // namespace
}  // namespace windhover
