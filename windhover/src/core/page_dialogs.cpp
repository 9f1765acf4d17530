#include "windhover/page_dialogs.hpp"
#include "windhover/error.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace windhover {

template <class Answer>
Expected<void> PageDialogs::show(
    const Caller& caller, Answer cancelled, std::function<void(Answer)> done,
    const std::function<void(DialogOwner, std::function<void(Answer)>)>& on_platform) {
    if (open_.contains(caller.window)) return refused(std::string(already_open));
    const DialogOwner owner{.id = ++last_id_, .window = caller.window};
    // Whichever comes first, the answer or the page's end, is the one the call hears.
    auto answer = std::make_shared<std::function<void(Answer)>>(std::move(done));
    open_.insert_or_assign(owner.window, Open{.page = caller.page,
                                              .id = owner.id,
                                              .cancel = [answer, cancelled = std::move(cancelled)] {
                                                  (*answer)(cancelled);
                                              }});
    on_platform(owner, [this, owner, answer](Answer given) {
        const auto it = open_.find(owner.window);
        if (it == open_.end() || it->second.id != owner.id) return;
        open_.erase(it);
        (*answer)(std::move(given));
    });
    return {};
}

Expected<void> PageDialogs::message(const Caller& caller, MessageDialog dialog,
                                    std::function<void(std::string)> done) {
    return show<std::string>(
        caller, "Cancel", std::move(done), [this, &dialog](DialogOwner owner, auto answer) {
            dialogs_.message(std::move(owner), std::move(dialog), std::move(answer));
        });
}

Expected<void> PageDialogs::open(
    const Caller& caller, FileDialog dialog,
    std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) {
    return show<std::optional<std::vector<std::filesystem::path>>>(
        caller, std::nullopt, std::move(done), [this, &dialog](DialogOwner owner, auto answer) {
            dialogs_.open(std::move(owner), std::move(dialog), std::move(answer));
        });
}

Expected<void> PageDialogs::save(const Caller& caller, FileDialog dialog,
                                 std::function<void(std::optional<std::filesystem::path>)> done) {
    return show<std::optional<std::filesystem::path>>(
        caller, std::nullopt, std::move(done), [this, &dialog](DialogOwner owner, auto answer) {
            dialogs_.save(std::move(owner), std::move(dialog), std::move(answer));
        });
}

void PageDialogs::page_ended(PageId page) {
    // Taken out before any is closed: what a closed dialog's call runs may come back here.
    std::vector<Open> ended;
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->second.page != page) {
            ++it;
            continue;
        }
        ended.push_back(std::move(it->second));
        it = open_.erase(it);
    }
    for (auto& open : ended) {
        dialogs_.close(open.id);
        open.cancel();
    }
}

}  // namespace windhover
