// A web view's pages as the core keeps them for every transport, with the real dispatcher behind
// them: numbering across views, the own-content test, one key per document, a stale page's key
// and calls, and the page's end.

#include "core/page_session.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "windhover/capability_data.hpp"

namespace {

using namespace windhover;

constexpr std::string_view own = "windhover://localhost";
constexpr std::array<std::string_view, 1> main_label{"main"};
constexpr std::array<GrantSource, 1> to_main{{{.windows = main_label}}};
constexpr std::array<CommandGrants, 1> allowed{{{"plugin:demo|echo", to_main}}};

// Pages and calls go to a dispatcher, as the application sends them; what it reports is kept.
class Recorder final : public PageEvents {
  public:
    Recorder()
        : authority_(*Authority::build({.allowed = allowed})),
          dispatcher_(
              authority_,
              [this](std::string_view service, std::string_view command) {
                  if (service != "demo") return bridge::Found{};
                  return bridge::Found{.service = true,
                                       .command = command == "echo" ? &echo_ : nullptr};
              },
              [](std::function<void()> task) { task(); },
              [](PageId, std::function<void(std::stop_token)> task) { task({}); }, budget_) {}

    void on_call(bridge::Incoming call, bridge::Reply reply) override {
        callers.push_back(call.caller);
        dispatcher_.dispatch(std::move(call), std::move(reply));
    }
    void on_page_start(PageId page, std::string key) override {
        started.push_back(page);
        dispatcher_.page_started(page, std::move(key));
    }
    void on_page_end(PageId page) override {
        ended.push_back(page);
        dispatcher_.page_ended(page);
    }

    std::vector<PageId> started, ended;
    std::vector<Caller> callers;

  private:
    Authority authority_;
    PageBudget budget_;
    Command echo_ = command<NoArguments>(
        "echo", Runs::on_main,
        [](Call& call, const NoArguments&) -> Result { return Value{call.caller.url}; });
    bridge::Dispatcher dispatcher_;
};

// What a call from `page` got back: the answer's text, or the error's.
std::string call(PageSession& session, PageId page, std::string key,
                 std::string command = "plugin:demo|echo") {
    std::optional<std::string> got;
    session.call(page, session.address(), std::move(key), std::move(command), std::string("{}"), {},
                 [&](bridge::Answer answer) { got = answer.text; });
    return got.value_or("(no answer)");
}

TEST(PageSession, NumbersPagesAcrossViewsAndNeverTwice) {
    Recorder events;
    PageNumbers numbers;
    PageSession main(events, numbers, "main", std::string(own));
    PageSession other(events, numbers, "other", std::string(own));
    std::vector<PageId> pages;
    for (int load = 0; load < 3; ++load) {
        main.committed(std::string(own) + "/index.html");
        pages.push_back(main.announce("key-main-" + std::to_string(load)));
        other.committed(std::string(own) + "/index.html");
        pages.push_back(other.announce("key-other-" + std::to_string(load)));
    }
    EXPECT_EQ(pages, (std::vector<PageId>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(events.started, pages);
    // Each new document ended the page before it in the same view.
    EXPECT_EQ(events.ended, (std::vector<PageId>{1, 2, 3, 4}));
}

TEST(PageSession, OnlyTheAppsOwnContentBecomesAPageAndOnlyOnceADocument) {
    struct Case {
        std::string address;
        std::string key;
        bool page;
    };
    const Case cases[] = {
        {std::string(own) + "/index.html", "k", true},
        {std::string(own) + "/deep/page.html?q#f", "k", true},
        {"https://example.org/", "k", false},
        {std::string(own) + ".evil.org/index.html", "k", false},
        {"windhover://localhostx/index.html", "k", false},
        {"", "k", false},
        {std::string(own) + "/index.html", "", false},
        {std::string(own) + "/index.html", std::string(max_page_key_bytes + 1, 'k'), false},
    };
    for (const auto& c : cases) {
        Recorder events;
        PageNumbers numbers;
        PageSession session(events, numbers, "main", std::string(own));
        session.committed(c.address);
        const auto page = session.announce(c.key);
        EXPECT_EQ(page != no_page, c.page) << c.address;
        // A second announcement for the same document is someone else's.
        EXPECT_EQ(session.announce("second"), no_page) << c.address;
        EXPECT_EQ(session.page(), page) << c.address;
    }
}

TEST(PageSession, AStalePagesKeyAndCallsAreRefusedAfterAReload) {
    Recorder events;
    PageNumbers numbers;
    PageSession session(events, numbers, "main", std::string(own));
    const std::string address = std::string(own) + "/index.html";
    session.committed(address);
    const auto first = session.announce("first-key");
    EXPECT_EQ(call(session, first, "first-key"), "\"" + address + "\"");

    session.committed(address);  // a reload
    const auto second = session.announce("second-key");
    ASSERT_NE(second, first);
    const std::string refused = "Command plugin:demo|echo not allowed by ACL";
    EXPECT_EQ(call(session, second, "first-key"), refused);  // the old key on the new page
    EXPECT_EQ(call(session, first, "first-key"), refused);   // the old page itself
    EXPECT_EQ(call(session, first, "second-key"), refused);  // the old page with the new key
    EXPECT_EQ(call(session, second, "second-key"), "\"" + address + "\"");
    // Every call, refused or not, named the view's window, never anything the page sent.
    for (const auto& caller : events.callers) EXPECT_EQ(caller.window, "main");
}

TEST(PageSession, CallsTakeTheirOriginFromTheAddressShownWhenTheyArrive) {
    Recorder events;
    PageNumbers numbers;
    PageSession session(events, numbers, "main", std::string(own));
    session.committed(std::string(own) + "/index.html");
    const auto page = session.announce("key");
    std::optional<std::string> answer;
    session.call(page, "https://example.org/", "key", "plugin:demo|echo", std::string("{}"), {},
                 [&](bridge::Answer got) { answer = got.text; });
    EXPECT_EQ(answer, "Command plugin:demo|echo not allowed by ACL");
    ASSERT_EQ(events.callers.size(), 1u);
    EXPECT_EQ(events.callers[0].origin, Origin::remote);
    EXPECT_EQ(events.callers[0].url, "https://example.org/");
}

TEST(PageSession, APageEndsOnceWhetherItsChannelItsDocumentOrItsViewGoes) {
    Recorder events;
    PageNumbers numbers;
    {
        PageSession session(events, numbers, "main", std::string(own));
        session.committed(std::string(own) + "/index.html");
        const auto ended_by_channel = session.announce("a");
        session.end();
        session.end();
        EXPECT_EQ(call(session, ended_by_channel, "a"),
                  "Command plugin:demo|echo not allowed by ACL");
        // The same document cannot announce itself again once its page has gone.
        EXPECT_EQ(session.announce("again"), no_page);

        session.committed(std::string(own) + "/index.html");
        EXPECT_NE(session.announce("b"), no_page);
        session.committed("https://example.org/");  // ends it: a new document
        session.committed(std::string(own) + "/index.html");
        EXPECT_NE(session.announce("c"), no_page);
    }  // the view goes with its page
    EXPECT_EQ(events.started, (std::vector<PageId>{1, 2, 3}));
    EXPECT_EQ(events.ended, (std::vector<PageId>{1, 2, 3}));
}

}  // namespace
