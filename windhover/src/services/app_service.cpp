// What the application says about itself to page script.
#include "core/event_bus.hpp"
#include "services/builtin.hpp"
#include "services/page_listeners.hpp"
#include "windhover/arguments.hpp"
#include "windhover/host.hpp"
#include "windhover/shell_version.hpp"

namespace windhover {
namespace {

using nlohmann::json;

// What the shell reports to the app's listeners (payloads in docs/commands.md).
constexpr std::string_view app_events[] = {"window-focus", "theme-changed", "close-requested",
                                           "menu"};

std::expected<std::string, std::string> app_event(const Call& call) {
    auto event = args::get<std::string>(call.args, "event");
    if (!event) return event;
    for (const auto known : app_events)
        if (*event == known) return std::string(shell_event_prefix) + *event;
    std::string names;
    for (const auto known : app_events)
        names += (names.empty() ? "\"" : ", \"") + std::string(known) + "\"";
    return std::unexpected("unknown app event \"" + *event + "\"; the app reports " + names);
}

class AppService final : public Service {
  public:
    explicit AppService(EventBus& bus) : bus_(bus) {}

    [[nodiscard]] std::string_view name() const override { return "app"; }
    [[nodiscard]] std::expected<void, std::string> initialise(Host& host,
                                                              const std::optional<json>&) override {
        host_ = &host;
        return {};
    }

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command("version", Runs::on_main, {},
                    answer([this](Call&&) -> Result { return Value{version()}; })),
            command("name", Runs::on_main, {}, answer([this](Call&&) -> Result {
                        return Value{json(std::string(host_->context().package.name))};
                    })),
            command("windhover_version", Runs::on_main, {}, answer([](Call&&) -> Result {
                        return Value{json(std::string(shell_version))};
                    })),
            command("identifier", Runs::on_main, {}, answer([this](Call&&) -> Result {
                        return Value{json(std::string(host_->context().config.identifier))};
                    })),
            // Running from a plain build folder, not from an installer's package.
            command("bundle_type", Runs::on_main, {},
                    answer([](Call&&) -> Result { return Value{json(nullptr)}; })),
            command("supports_multiple_windows", Runs::on_main, {},
                    answer([](Call&&) -> Result { return Value{json(true)}; })),
            command("register_listener", Runs::on_main, {"event", "handler"},
                    answer([this](Call&& call) -> Result {
                        auto event = app_event(call);
                        if (!event) return std::unexpected(event.error());
                        return listen_from_page(bus_, call, *event, true);
                    })),
            command("remove_listener", Runs::on_main, {"id"},
                    answer([this](Call&& call) { return unlisten_from_page(bus_, call); })),
        };
    }

  private:
    json version() const {
        const auto& v = host_->context().package.version;
        std::string text =
            std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
        if (!v.pre_release.empty()) text += "-" + v.pre_release;
        if (!v.build.empty()) text += "+" + v.build;
        return text;
    }

    EventBus& bus_;
    Host* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_app_service(EventBus& bus) {
    return std::make_unique<AppService>(bus);
}

}  // namespace windhover
