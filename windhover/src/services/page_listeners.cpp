#include "services/page_listeners.hpp"

namespace windhover {

using nlohmann::json;

Result listen_from_page(EventBus& bus, const Call& call, const Listen& listen, bool shell) {
    auto id =
        bus.listen_page(listen.event, call.caller.page, call.caller.window, listen.handler, shell);
    if (!id) return std::unexpected(id.error());
    return Value{json(*id)};
}

Result unlisten_from_page(EventBus& bus, const Call& call, const Unlisten& unlisten) {
    if (!bus.unlisten_page(call.caller.page, unlisten.id))
        return not_found("listener " + std::to_string(unlisten.id) + " in this page");
    return Value{json(nullptr)};
}

}  // namespace windhover
