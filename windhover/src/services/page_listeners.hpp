#pragma once
// Listeners page script adds and removes through the bridge. The event and app services both
// offer them, for names of their own space; both follow the same rules: a listener belongs to
// the page and window whose call made it, and only that page may remove it.

#include <string_view>

#include "core/event_bus.hpp"
#include "windhover/service.hpp"

namespace windhover {

// Listens for `event` with the callback the call names in "handler"; answers the listener's id.
// `shell` allows names in the shell's own space.
[[nodiscard]] Result listen_from_page(EventBus& bus, const Call& call, std::string_view event,
                                      bool shell = false);
// Removes the listener the call names in "id".
[[nodiscard]] Result unlisten_from_page(EventBus& bus, const Call& call);

}  // namespace windhover
