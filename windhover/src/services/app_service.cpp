// What the application says about itself to page script.
#include <span>

#include "core/event_bus.hpp"
#include "services/builtin.hpp"
#include "services/page_listeners.hpp"
#include "windhover/host.hpp"
#include "windhover/shell_version.hpp"

namespace windhover {
namespace {

using nlohmann::json;

// What the shell reports to the app's listeners (payloads in docs/commands.md).
enum class AppEvent { window_focus, theme_changed, close_requested, menu };
constexpr Choice<AppEvent> app_events[] = {
    {"window-focus", AppEvent::window_focus},
    {"theme-changed", AppEvent::theme_changed},
    {"close-requested", AppEvent::close_requested},
    {"menu", AppEvent::menu},
};
[[maybe_unused]] std::span<const Choice<AppEvent>> choices(AppEvent) {
    return app_events;
}

struct AppListen {
    AppEvent event = AppEvent::menu;
    std::uint64_t handler = 0;
    static constexpr auto fields =
        windhover::fields(field("event", &AppListen::event),
                          field("handler", &AppListen::handler, {.max = largest_page_number}));
};

// A command whose answer is fixed while the app runs.
Command constant(std::string_view name, json value) {
    return command<NoArguments>(name, Runs::on_main,
                                [value](Call&, const NoArguments&) -> Result { return value; });
}

class AppService final : public Service {
  public:
    AppService(Host& host, EventBus& bus) : host_(host), bus_(bus) {}

    [[nodiscard]] std::vector<Command> commands() override {
        const auto& context = host_.context();
        return {
            constant("version", version()),
            constant("name", std::string(context.package.name)),
            constant("windhover_version", std::string(shell_version)),
            constant("identifier", std::string(context.config.identifier)),
            // Running from a plain build folder, not from an installer's package.
            constant("bundle_type", nullptr),
            constant("supports_multiple_windows", true),
            command<AppListen>("register_listener", Runs::on_main,
                               [this](Call& call, const AppListen& args) {
                                   const Listen listen{.event = std::string(shell_event_prefix) +
                                                                std::string(name_of(args.event)),
                                                       .handler = args.handler};
                                   return listen_from_page(bus_, call, listen, true);
                               }),
            command<Unlisten>("remove_listener", Runs::on_main,
                              [this](Call& call, const Unlisten& args) {
                                  return unlisten_from_page(bus_, call, args);
                              }),
        };
    }

  private:
    static std::string_view name_of(AppEvent event) {
        for (const auto& choice : app_events)
            if (choice.value == event) return choice.name;
        return {};
    }

    json version() const {
        const auto& v = host_.context().package.version;
        std::string text =
            std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
        if (!v.pre_release.empty()) text += "-" + v.pre_release;
        if (!v.build.empty()) text += "+" + v.build;
        return text;
    }

    Host& host_;
    EventBus& bus_;
};

}  // namespace

ServiceFactory app_service(EventBus& bus) {
    return factory<AppService>("app", std::ref(bus));
}

}  // namespace windhover
