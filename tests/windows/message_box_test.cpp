// The native message box behind the dialog service's "message": a real task dialog, answered
// from the keyboard as a user would, under wine on the test display; and closed by the shell
// (its page gone) while it shows, or before it could show, its caller hearing nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/win32/dialogs.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace {

using windhover::MessageButtons;
using windhover::MessageDialog;
using windhover::MessageKind;

using Keys = std::vector<WORD>;

void press(const Keys& keys) {
    for (const WORD key : keys) {
        INPUT strokes[2]{};
        strokes[0].type = strokes[1].type = INPUT_KEYBOARD;
        strokes[0].ki.wVk = strokes[1].ki.wVk = key;
        strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, strokes, sizeof(INPUT));
        Sleep(50);
    }
}

// Waits for the dialog titled `title` to be shown and active, then presses `keys`.
class Answerer {
  public:
    Answerer(std::wstring title, Keys keys)
        : thread_([this, title = std::move(title), keys = std::move(keys)] {
              for (int tries = 0; tries < 300 && !stop_; ++tries) {
                  const HWND dialog = FindWindowW(nullptr, title.c_str());
                  if (dialog && IsWindowVisible(dialog)) {
                      SetForegroundWindow(dialog);
                      if (GetForegroundWindow() == dialog) {
                          found_ = true;
                          this->answer(dialog, keys);
                          return;
                      }
                  }
                  Sleep(50);
              }
          }) {}
    ~Answerer() {
        stop_ = true;
        thread_.join();
    }
    [[nodiscard]] bool found() const { return found_; }

  private:
    // Keys pressed before the dialog has settled its focus can be lost, on a busy machine for
    // longer than any fixed pause: they are pressed again until the dialog has gone.
    void answer(HWND dialog, const Keys& keys) {
        while (!stop_ && IsWindow(dialog)) {
            SetForegroundWindow(dialog);
            press(keys);
            for (int waited = 0; waited < 60 && !stop_ && IsWindow(dialog); ++waited) Sleep(50);
        }
    }

    std::atomic<bool> stop_ = false, found_ = false;
    std::thread thread_;
};

struct Case {
    const char* name;
    MessageButtons buttons;
    std::string ok_label, cancel_label;
    Keys keys;
    std::string answer;
};

TEST(NativeMessage, OpensAndAnswersWithThePressedButton) {
    // (Wine's task dialog ignores Escape where there is no Cancel button, so closing such a
    // dialog without an answer is left to Windows itself.)
    const Case cases[] = {
        {"ok, Enter", MessageButtons::ok, "", "", {VK_RETURN}, "Ok"},
        {"yes-no, Enter on the first button", MessageButtons::yes_no, "", "", {VK_RETURN}, "Yes"},
        {"yes-no, Tab to the second", MessageButtons::yes_no, "", "", {VK_TAB, VK_RETURN}, "No"},
        {"ok-cancel, Escape", MessageButtons::ok_cancel, "", "", {VK_ESCAPE}, "Cancel"},
        {"yes-no-cancel, Escape", MessageButtons::yes_no_cancel, "", "", {VK_ESCAPE}, "Cancel"},
        {"custom labels, Enter",
         MessageButtons::ok_cancel_custom,
         "Keep",
         "Discard",
         {VK_RETURN},
         "Keep"},
        {"custom labels, Tab to the second",
         MessageButtons::ok_cancel_custom,
         "Keep",
         "Discard",
         {VK_TAB, VK_RETURN},
         "Discard"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A title of its own each time, so a dialog left over could never be the one found.
        const std::string title = "Kestrava question " + std::to_string(++round);
        const Answerer answerer(windhover::win32::widen(title), c.keys);
        const std::string answer = windhover::win32::show_message(
            nullptr, MessageDialog{.title = title,
                                   .message = "Keep the script — with its em dash?",
                                   .kind = MessageKind::warning,
                                   .buttons = c.buttons,
                                   .ok_label = c.ok_label,
                                   .cancel_label = c.cancel_label});
        EXPECT_TRUE(answerer.found()) << "the dialog never showed";
        EXPECT_EQ(answer, c.answer);
    }
}

// The shell closes the dialog from its event loop, which the dialog's own modal loop runs: a
// thread timer stands for the page's end arriving there.
struct Closing {
    windhover::win32::Win32Dialogs* dialogs = nullptr;
    std::wstring title;
    bool seen = false;
};
Closing* closing = nullptr;

void CALLBACK close_when_shown(HWND, UINT, UINT_PTR timer, DWORD) {
    const HWND dialog = FindWindowW(nullptr, closing->title.c_str());
    if (!dialog || !IsWindowVisible(dialog)) return;
    KillTimer(nullptr, timer);
    closing->seen = true;
    closing->dialogs->close(7);
}

TEST(NativeMessage, ClosedByTheShellEndsWithoutAnAnswer) {
    std::deque<std::function<void()>> loop;
    windhover::win32::Win32Dialogs dialogs(
        [&](std::function<void()> task) { loop.push_back(std::move(task)); },
        [](std::string_view) { return HWND{}; });
    const auto run_loop = [&] {
        while (!loop.empty()) {
            auto task = std::move(loop.front());
            loop.pop_front();
            task();
        }
    };
    std::optional<std::string> heard;

    Closing shown{.dialogs = &dialogs, .title = L"Kestrava closing 1", .seen = false};
    closing = &shown;
    dialogs.message({.id = 7, .window = "main"},
                    MessageDialog{.title = "Kestrava closing 1",
                                  .message = "Its page has gone.",
                                  .kind = MessageKind::info,
                                  .buttons = MessageButtons::ok,
                                  .ok_label = "",
                                  .cancel_label = ""},
                    [&](std::string answer) { heard = answer; });
    ASSERT_NE(SetTimer(nullptr, 0, 50, close_when_shown), 0U);
    run_loop();  // returns once the closed dialog's modal loop has
    EXPECT_TRUE(shown.seen) << "the dialog never showed";
    EXPECT_FALSE(heard) << "a closed dialog answered " << *heard;
    EXPECT_EQ(FindWindowW(nullptr, L"Kestrava closing 1"), nullptr);

    // Closed before the loop came to show it: it never shows.
    dialogs.message({.id = 8, .window = "main"},
                    MessageDialog{.title = "Kestrava closing 2",
                                  .message = "Never shown.",
                                  .kind = MessageKind::info,
                                  .buttons = MessageButtons::ok,
                                  .ok_label = "",
                                  .cancel_label = ""},
                    [&](std::string answer) { heard = answer; });
    dialogs.close(8);
    const Answerer answerer(L"Kestrava closing 2", {VK_RETURN});
    run_loop();
    EXPECT_FALSE(heard);
    closing = nullptr;
}

}  // namespace
