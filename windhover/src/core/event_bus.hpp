#pragma once
// The listeners of every event: native handlers and page callbacks, with the window label each
// page listener lives in. Names in the shell's own space ("windhover:...") carry what the shell
// reports (window focus, theme, close requests, menu activations); pages hear them only through
// the app service and can never send them.

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/call_back.hpp"
#include "windhover/error.hpp"
#include "windhover/events.hpp"
#include "windhover/page.hpp"
#include "windhover/page_budget.hpp"

namespace windhover {

// Runs a page's registered callback with the call-back's text; false when that page is gone.
using PageDelivery = std::function<bool(PageId page, std::uint64_t callback, CallBack call_back)>;

inline constexpr std::string_view shell_event_prefix = "windhover:";

// A name page script or native code may use: 1 to 256 characters of letters, digits and
// "-", "/", ":", "_".
[[nodiscard]] Expected<void> check_event_name(std::string_view name);
[[nodiscard]] Expected<void> check_label(std::string_view label);

class EventBus final : public Events {
  public:
    // Listeners one page may have at once: each emit it hears costs a call-back for each.
    static constexpr std::size_t max_listeners_per_page = 256;

    // Call-backs to pages count against `budget` until their page's side has them. A page's
    // listener hears an emit as {event, id, payload} (and target, when sent to a window).
    EventBus(PageBudget& budget, PageDelivery deliver)
        : budget_(budget), deliver_(std::move(deliver)) {}

    // Native code: may listen to the shell's own events, not send them.
    [[nodiscard]] Expected<ListenerId> listen(std::string_view name,
                                              std::optional<std::string> label,
                                              std::function<void(const Event&)> handler) override;
    bool unlisten(ListenerId id) override;
    [[nodiscard]] Expected<void> emit(std::string_view name, nlohmann::json payload) override;
    [[nodiscard]] Expected<void> emit_to(std::string_view label, std::string_view name,
                                         nlohmann::json payload) override;

    // A listener of page `page` in window `window`; its callback gets {event, id, payload}.
    // `shell` allows names in the shell's own space (the app service's listeners).
    [[nodiscard]] Expected<ListenerId> listen_page(std::string_view name, PageId page,
                                                   std::string window, std::uint64_t callback,
                                                   bool shell = false);
    // Only the page that made a listener may remove it.
    bool unlisten_page(PageId page, ListenerId id);
    void drop_page(PageId page);

    // The shell's own reports: to everyone, or to the listeners of one page only.
    void emit_shell(std::string_view name, const nlohmann::json& payload);
    void emit_shell_to_page(PageId page, std::string_view name, const nlohmann::json& payload);

    [[nodiscard]] std::size_t size() const;

  private:
    struct Listener {
        std::string name;
        std::optional<std::string> label;  // for a page listener, its window's
        PageId page = 0;                   // 0 for a native listener
        std::uint64_t callback = 0;
        std::function<void(const Event&)> handler;
    };
    struct Match {
        ListenerId id;
        Listener listener;
    };

    // Who hears `event`: everyone listening to its name, narrowed to `only_page` if given. An
    // error when a listener's page could not take it (its page holds too much); the others hear
    // it all the same.
    Expected<void> deliver(const Event& event, std::optional<PageId> only_page);

    PageBudget& budget_;
    PageDelivery deliver_;
    mutable std::mutex mutex_;
    ListenerId next_ = 1;
    std::map<ListenerId, Listener> listeners_;
};

}  // namespace windhover
