#include "services/builtin.hpp"

#include <functional>

namespace windhover {
namespace {

class NamedService final : public Service {
  public:
    explicit NamedService(Host&) {}
    [[nodiscard]] std::vector<Command> commands() override { return {}; }
};

}  // namespace

ServiceFactory named_service(std::string name) {
    return factory<NamedService>(std::move(name));
}

std::vector<ServiceFactory> builtin_services(Platform& platform, EventBus& events) {
    return {
        path_service(),
        event_service(events),
        window_service(platform.windows(), platform.displays()),
        webview_service(platform.windows(), platform.devtools()),
        app_service(events),
        resources_service(),
        image_service(platform.images()),
        menu_service(platform.windows(), platform.menus()),
        named_service("__windhover"),
    };
}

}  // namespace windhover
