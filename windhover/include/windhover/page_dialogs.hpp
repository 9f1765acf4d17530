#pragma once
// Dialogs page script asks for, each the modal child of its page's window and gone with that
// page. A window shows one dialog at a time: a page that asks for another while one is open is
// refused at once, so no page can pile dialogs up on the screen or in the shell. Event loop only.

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "windhover/authority.hpp"
#include "windhover/dialogs.hpp"
#include "windhover/error.hpp"

namespace windhover {

class PageDialogs {
  public:
    explicit PageDialogs(Dialogs& dialogs) : dialogs_(dialogs) {}
    PageDialogs(const PageDialogs&) = delete;
    PageDialogs& operator=(const PageDialogs&) = delete;

    // Each shows its dialog for the caller's page in the caller's window, or is refused, showing
    // nothing, while that window has a dialog open. `done` hears the answer, or the cancelling
    // one ("Cancel", nothing chosen) when the page ends first.
    [[nodiscard]] Expected<void> message(const Caller& caller, MessageDialog dialog,
                                         std::function<void(std::string)> done);
    [[nodiscard]] Expected<void> open(
        const Caller& caller, FileDialog dialog,
        std::function<void(std::optional<std::vector<std::filesystem::path>>)> done);
    [[nodiscard]] Expected<void> save(
        const Caller& caller, FileDialog dialog,
        std::function<void(std::optional<std::filesystem::path>)> done);

    // Closes the dialog `page` has open; its call is answered as cancelled.
    void page_ended(PageId page);

    // The refusal while a window has a dialog open.
    static constexpr std::string_view already_open = "a dialog is already open in this window";

  private:
    struct Open {
        PageId page = no_page;
        DialogId id = 0;
        std::function<void()> cancel;  // answers the call as cancelled
    };

    template <class Answer>
    [[nodiscard]] Expected<void> show(
        const Caller& caller, Answer cancelled, std::function<void(Answer)> done,
        const std::function<void(DialogOwner, std::function<void(Answer)>)>& on_platform);

    Dialogs& dialogs_;
    std::map<std::string, Open, std::less<>> open_;  // by window
    DialogId last_id_ = 0;
};

}  // namespace windhover
