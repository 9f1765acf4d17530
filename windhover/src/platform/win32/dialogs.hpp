#pragma once
// Native dialogs on Windows: the task dialog of Common Controls 6 for messages, the shell's
// file dialogs for open and save. Each runs modally from the event loop and answers there.

#include <shobjidl.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "windhover/dialogs.hpp"

namespace windhover::win32 {

// A task dialog while it shows, and a button it shows: pressing that one ends it for certain, where
// a Cancel it does not show may be ignored (wine's task dialog ignores Escape then).
struct ShownMessage {
    HWND window = nullptr;
    int button = IDOK;
};

class Win32Dialogs final : public Dialogs {
  public:
    // `post` queues work on the event loop; `window` finds a window by its label (none when
    // there is no such window).
    Win32Dialogs(std::function<void(std::function<void()>)> post,
                 std::function<HWND(std::string_view)> window);

    void message(DialogOwner owner, MessageDialog dialog,
                 std::function<void(std::string)> done) override;
    void open(DialogOwner owner, FileDialog dialog,
              std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) override;
    void save(DialogOwner owner, FileDialog dialog,
              std::function<void(std::optional<std::filesystem::path>)> done) override;
    // From the event loop, which a showing dialog's own modal loop runs: the dialog is told to
    // end, its modal loop returns, and its caller hears nothing.
    void close(DialogId id) override;

    // A dialog from its call until it answers: what closing it needs while it shows.
    struct Showing {
        bool closed = false;
        ShownMessage message;            // the task dialog
        IFileDialog* chooser = nullptr;  // the file dialog, while its Show runs
    };

  private:
    // Runs `show` on the event loop, unless the dialog is closed before; `answer` hears what it
    // returned unless it was closed meanwhile.
    template <class Answer>
    void run(DialogId id, std::function<Answer(Showing&)> show, std::function<void(Answer)> done);

    std::function<void(std::function<void()>)> post_;
    std::function<HWND(std::string_view)> window_;
    std::map<DialogId, std::shared_ptr<Showing>> showing_;
};

// Shows the message as a task dialog and waits for the answer: the pressed button's name, or
// "Cancel" when the dialog is closed without one. Runs a modal loop of its own; `shown`, when
// given, holds the dialog's window while it shows.
[[nodiscard]] std::string show_message(HWND owner, const MessageDialog& dialog,
                                       ShownMessage* shown = nullptr);

}  // namespace windhover::win32
