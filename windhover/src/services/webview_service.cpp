// Web view queries for page script. Each window holds one web view filling it, under the
// window's label.
#include "services/builtin.hpp"

namespace windhover {
namespace {

using nlohmann::json;

class WebviewService final : public Service {
  public:
    WebviewService(Host&, Windows& windows, DevTools& devtools)
        : windows_(windows), devtools_(devtools) {}

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command<NoArguments>(
                "get_all_webviews", Runs::on_main,
                [this](Call&, const NoArguments&) -> Result {
                    json views = json::array();
                    for (const auto& label : windows_.window_labels())
                        views.push_back({{"label", label}, {"windowLabel", label}});
                    return Value{views};
                }),
            command<WindowTarget>("webview_position", Runs::on_main,
                                  [this](Call& call, const WindowTarget& target) -> Result {
                                      auto state = state_of(call, target);
                                      if (!state) return std::unexpected(state.error());
                                      // It fills its window from the top left.
                                      return Value{json{{"x", 0}, {"y", 0}}};
                                  }),
            command<WindowTarget>("webview_size", Runs::on_main,
                                  [this](Call& call, const WindowTarget& target) -> Result {
                                      auto state = state_of(call, target);
                                      if (!state) return std::unexpected(state.error());
                                      return Value{json{{"width", state->inner_size.width},
                                                        {"height", state->inner_size.height}}};
                                  }),
            command<WindowTarget>("internal_toggle_devtools", Runs::on_main,
                                  [this](Call& call, const WindowTarget& target) -> Result {
                                      auto open = devtools_.toggle_devtools(target.of(call));
                                      if (!open) return std::unexpected(open.error());
                                      return Value{json(*open)};
                                  }),
        };
    }

  private:
    Expected<WindowState> state_of(const Call& call, const WindowTarget& target) const {
        const auto label = target.of(call);
        auto state = windows_.window_state(label);
        if (!state) return no_window(label);
        return *state;
    }

    Windows& windows_;
    DevTools& devtools_;
};

}  // namespace

ServiceFactory webview_service(Windows& windows, DevTools& devtools) {
    return factory<WebviewService>("webview", std::ref(windows), std::ref(devtools));
}

}  // namespace windhover
