// Events for page script: listeners run a callback the page registered, in the page that
// asked; emits go to everyone or to the listeners in one window.
#include "core/event_bus.hpp"
#include "services/builtin.hpp"
#include "services/page_listeners.hpp"
#include "windhover/arguments.hpp"

namespace windhover {
namespace {

using nlohmann::json;

json payload_of(const Call& call) {
    const auto it = call.args.find("payload");
    return it == call.args.end() ? json(nullptr) : *it;
}

class EventService final : public Service {
  public:
    explicit EventService(EventBus& bus) : bus_(bus) {}

    [[nodiscard]] std::string_view name() const override { return "event"; }
    [[nodiscard]] std::expected<void, std::string> initialise(Host&,
                                                              const std::optional<json>&) override {
        return {};
    }

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command("listen", Runs::on_main, {"event", "handler"},
                    answer([this](Call&& call) -> Result {
                        auto event = args::get<std::string>(call.args, "event");
                        if (!event) return std::unexpected(event.error());
                        return listen_from_page(bus_, call, *event);
                    })),
            command("unlisten", Runs::on_main, {"id"},
                    answer([this](Call&& call) { return unlisten_from_page(bus_, call); })),
            command("emit", Runs::on_main, {"event", "payload"},
                    answer([this](Call&& call) -> Result {
                        auto event = args::get<std::string>(call.args, "event");
                        if (!event) return std::unexpected(event.error());
                        if (auto sent = bus_.emit(*event, payload_of(call)); !sent)
                            return std::unexpected(sent.error());
                        return Value{json(nullptr)};
                    })),
            command("emit_to", Runs::on_main, {"label", "event", "payload"},
                    answer([this](Call&& call) -> Result {
                        auto label = args::get<std::string>(call.args, "label");
                        if (!label) return std::unexpected(label.error());
                        auto event = args::get<std::string>(call.args, "event");
                        if (!event) return std::unexpected(event.error());
                        if (auto sent = bus_.emit_to(*label, *event, payload_of(call)); !sent)
                            return std::unexpected(sent.error());
                        return Value{json(nullptr)};
                    })),
        };
    }

  private:
    EventBus& bus_;
};

}  // namespace

std::unique_ptr<Service> make_event_service(EventBus& bus) {
    return std::make_unique<EventService>(bus);
}

}  // namespace windhover
