// Events for page script: listeners run a callback the page registered, in the page that
// asked; emits go to everyone or to the listeners in one window.
#include "core/event_bus.hpp"
#include "services/builtin.hpp"
#include "services/page_listeners.hpp"

namespace windhover {
namespace {

using nlohmann::json;

struct Emit {
    std::string event;
    json payload;
    static constexpr auto fields =
        windhover::fields(field("event", &Emit::event), defaulted("payload", &Emit::payload));
};

struct EmitTo {
    std::string label;
    std::string event;
    json payload;
    static constexpr auto fields =
        windhover::fields(field("label", &EmitTo::label), field("event", &EmitTo::event),
                          defaulted("payload", &EmitTo::payload));
};

Result sent(Expected<void> emitted) {
    if (!emitted) return std::unexpected(std::move(emitted.error()));
    return Value{json(nullptr)};
}

class EventService final : public Service {
  public:
    EventService(Host&, EventBus& bus) : bus_(bus) {}

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command<Listen>("listen", Runs::on_main,
                            [this](Call& call, const Listen& args) {
                                return listen_from_page(bus_, call, args);
                            }),
            command<Unlisten>("unlisten", Runs::on_main,
                              [this](Call& call, const Unlisten& args) {
                                  return unlisten_from_page(bus_, call, args);
                              }),
            command<Emit>("emit", Runs::on_main,
                          [this](Call&, const Emit& args) {
                              return sent(bus_.emit(args.event, args.payload));
                          }),
            command<EmitTo>("emit_to", Runs::on_main,
                            [this](Call&, const EmitTo& args) {
                                return sent(bus_.emit_to(args.label, args.event, args.payload));
                            }),
        };
    }

  private:
    EventBus& bus_;
};

}  // namespace

ServiceFactory event_service(EventBus& bus) {
    return factory<EventService>("event", std::ref(bus));
}

}  // namespace windhover
