#pragma once
// Native dialogs on Windows: the task dialog of Common Controls 6 for messages, the shell's
// file dialogs for open and save. Each runs modally from the event loop and answers there.

#include <windows.h>

#include <functional>

#include "windhover/dialogs.hpp"

namespace windhover::win32 {

class Win32Dialogs final : public Dialogs {
  public:
    // `post` queues work on the event loop; `owner` names the window a dialog belongs to
    // (none when there is no window).
    Win32Dialogs(std::function<void(std::function<void()>)> post, std::function<HWND()> owner);

    void message(MessageDialog dialog, std::function<void(std::string)> done) override;
    void open(FileDialog dialog,
              std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) override;
    void save(FileDialog dialog,
              std::function<void(std::optional<std::filesystem::path>)> done) override;

  private:
    std::function<void(std::function<void()>)> post_;
    std::function<HWND()> owner_;
};

// Shows the message as a task dialog and waits for the answer: the pressed button's name, or
// "Cancel" when the dialog is closed without one. Runs a modal loop of its own.
[[nodiscard]] std::string show_message(HWND owner, const MessageDialog& dialog);

}  // namespace windhover::win32
