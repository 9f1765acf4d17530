#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/event_bus.hpp"
#include "platform/platform.hpp"
#include "windhover/service.hpp"

namespace windhover {

// The shell's own services, in the order it adds them: path, event, window, webview, app,
// resources, image, menu, then the internal channel.
[[nodiscard]] std::vector<ServiceFactory> builtin_services(Platform& platform, EventBus& events);

// The arguments of a command about one window: without a label, the caller's own.
struct WindowTarget {
    std::optional<std::string> label;
    static constexpr auto fields = windhover::fields(field("label", &WindowTarget::label));

    [[nodiscard]] std::string of(const Call& call) const {
        return label.value_or(call.caller.window);
    }
};

// The refusal for a window label that names no window.
[[nodiscard]] inline std::unexpected<Error> no_window(std::string_view label) {
    return not_found(quoted("window", label));
}

ServiceFactory path_service();
ServiceFactory event_service(EventBus& bus);
ServiceFactory window_service(Windows& windows, Displays& displays);
ServiceFactory webview_service(Windows& windows, DevTools& devtools);
ServiceFactory app_service(EventBus& bus);
ServiceFactory resources_service();
ServiceFactory image_service(ImageDecoder& decoder);
ServiceFactory menu_service(Windows& windows, Menus& menus);

// A service known by name whose commands this shell does not carry yet: calls to it fail with
// the not-found text instead of pretending to work.
ServiceFactory named_service(std::string name);

}  // namespace windhover
