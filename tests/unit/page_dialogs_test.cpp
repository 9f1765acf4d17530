// Dialogs page script asks for: one open per window, the next refused until it answers; a page's
// end closes its dialog and answers its call as cancelled, once, whatever the platform does
// after; each kind of dialog answers its own cancelling value.
#include "windhover/page_dialogs.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace windhover {
namespace {

// The platform's side as the shell sees it: dialogs on the screen until the test answers one
// as its user, or the shell closes it.
class Screen final : public Dialogs {
  public:
    void message(DialogOwner owner, MessageDialog, std::function<void(std::string)> done) override {
        shown(owner, [done](bool) { done("Ok"); });
    }
    void open(
        DialogOwner owner, FileDialog,
        std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) override {
        shown(owner, [done](bool) { done(std::vector<std::filesystem::path>{"/a"}); });
    }
    void save(DialogOwner owner, FileDialog,
              std::function<void(std::optional<std::filesystem::path>)> done) override {
        shown(owner, [done](bool) { done(std::filesystem::path("/b")); });
    }
    void close(DialogId id) override {
        closed.push_back(id);
        on_screen.erase(id);
    }

    // The user answers the dialog `id`; one that was closed can still answer late.
    void answer(DialogId id) { answers.at(id)(true); }
    // Answers at once, as a platform that declines every dialog does.
    bool answer_at_once = false;

    std::map<DialogId, std::string> on_screen;  // its window's label
    std::map<DialogId, std::function<void(bool)>> answers;
    std::vector<DialogId> closed;

  private:
    void shown(const DialogOwner& owner, std::function<void(bool)> answer) {
        if (answer_at_once) return answer(true);
        on_screen.emplace(owner.id, owner.window);
        answers.emplace(owner.id, [this, id = owner.id, answer](bool) {
            on_screen.erase(id);
            answer(true);
        });
    }
};

Caller in(std::string window, PageId page) {
    return Caller{.window = std::move(window), .page = page};
}

struct Asking : ::testing::Test {
    Screen screen;
    PageDialogs dialogs{screen};
    std::vector<std::string> heard;

    Expected<void> ask(const Caller& caller) {
        return dialogs.message(caller, MessageDialog{},
                               [this](std::string answer) { heard.push_back(answer); });
    }
    DialogId only_on_screen_in(const std::string& window) {
        std::vector<DialogId> found;
        for (const auto& [id, label] : screen.on_screen)
            if (label == window) found.push_back(id);
        EXPECT_EQ(found.size(), 1U) << window;
        return found.empty() ? 0 : found.front();
    }
};

TEST_F(Asking, AWindowShowsOneAtATimeAndTakesTheNextOnceItIsAnswered) {
    ASSERT_TRUE(ask(in("main", 1)));
    for (int i = 0; i < 100; ++i) {
        const auto refused = ask(in("main", 1));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, ErrorKind::refused);
    }
    ASSERT_TRUE(ask(in("second", 2))) << "another window has its own";
    EXPECT_EQ(screen.on_screen.size(), 2U);

    screen.answer(only_on_screen_in("main"));
    EXPECT_EQ(heard, std::vector<std::string>{"Ok"});
    ASSERT_TRUE(ask(in("main", 1)));
    EXPECT_EQ(screen.on_screen.size(), 2U);

    screen.answer_at_once = true;
    screen.answer(only_on_screen_in("main"));
    ASSERT_TRUE(ask(in("main", 1)));
    ASSERT_TRUE(ask(in("main", 1))) << "a dialog answered as it opened frees its window at once";
}

TEST_F(Asking, APagesEndClosesItsDialogAndAnswersTheCallOnceAsCancelled) {
    ASSERT_TRUE(ask(in("main", 1)));
    ASSERT_TRUE(ask(in("second", 2)));
    const DialogId ended = only_on_screen_in("main");

    dialogs.page_ended(1);
    EXPECT_EQ(screen.closed, std::vector<DialogId>{ended});
    EXPECT_EQ(heard, std::vector<std::string>{"Cancel"});
    EXPECT_EQ(screen.on_screen.size(), 1U) << "the other page's dialog stays";

    screen.answer(ended);  // a platform that answers after all
    EXPECT_EQ(heard, std::vector<std::string>{"Cancel"}) << "the call is answered once";

    ASSERT_TRUE(ask(in("main", 3))) << "the next page in the window may ask";
    dialogs.page_ended(1);
    dialogs.page_ended(99);
    EXPECT_EQ(screen.on_screen.size(), 2U) << "ends of other pages close nothing";
    EXPECT_EQ(screen.closed.size(), 1U);
}

TEST_F(Asking, FileDialogsAnswerNothingChosenWhenTheirPageEnds) {
    std::vector<std::string> chooser_heard;
    const auto note = [&](const auto& chosen) {
        chooser_heard.push_back(chosen ? "chosen" : "nothing");
    };
    ASSERT_TRUE(dialogs.open(in("main", 1), {}, note));
    ASSERT_FALSE(dialogs.save(in("main", 1), {}, note)) << "one at a time, of any kind";
    ASSERT_TRUE(dialogs.save(in("second", 1), {}, note));
    dialogs.page_ended(1);
    EXPECT_EQ(chooser_heard, (std::vector<std::string>{"nothing", "nothing"}));
    EXPECT_TRUE(screen.on_screen.empty());

    ASSERT_TRUE(dialogs.open(in("main", 2), {}, note));
    screen.answer(only_on_screen_in("main"));
    EXPECT_EQ(chooser_heard.back(), "chosen");
}

}  // namespace
}  // namespace windhover
