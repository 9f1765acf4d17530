#include "services/page_listeners.hpp"

#include "windhover/arguments.hpp"

namespace windhover {

using nlohmann::json;

Result listen_from_page(EventBus& bus, const Call& call, std::string_view event, bool shell) {
    auto handler = args::get<std::uint64_t>(call.args, "handler");
    if (!handler) return std::unexpected(handler.error());
    auto id = bus.listen_page(event, call.caller.page, call.caller.window, *handler, shell);
    if (!id) return std::unexpected(id.error());
    return Value{json(*id)};
}

Result unlisten_from_page(EventBus& bus, const Call& call) {
    auto id = args::get<ListenerId>(call.args, "id");
    if (!id) return std::unexpected(id.error());
    if (!bus.unlisten_page(call.caller.page, *id))
        return std::unexpected("no listener " + std::to_string(*id) + " in this page");
    return Value{json(nullptr)};
}

}  // namespace windhover
