#pragma once
// Listeners page script adds and removes through the bridge. The event and app services both
// offer them, for names of their own space; both follow the same rules: a listener belongs to
// the page and window whose call made it, and only that page may remove it.

#include <cstdint>
#include <string>

#include "core/event_bus.hpp"
#include "windhover/service.hpp"

namespace windhover {

// The page's call-backs are numbers below 2^53, the largest a page holds exactly.
inline constexpr double largest_page_number = 9007199254740991.0;

struct Listen {
    std::string event;
    std::uint64_t handler = 0;  // the call-back the page registered
    static constexpr auto fields =
        windhover::fields(field("event", &Listen::event),
                          field("handler", &Listen::handler, {.max = largest_page_number}));
};

struct Unlisten {
    ListenerId id = 0;
    static constexpr auto fields = windhover::fields(field("id", &Unlisten::id));
};

// Listens for the event with the page's call-back; answers the listener's id. `shell` allows
// names in the shell's own space.
[[nodiscard]] Result listen_from_page(EventBus& bus, const Call& call, const Listen& listen,
                                      bool shell = false);
[[nodiscard]] Result unlisten_from_page(EventBus& bus, const Call& call, const Unlisten& unlisten);

}  // namespace windhover
