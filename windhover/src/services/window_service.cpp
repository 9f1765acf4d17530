// Window queries for page script; a call without a "label" asks about the caller's own window.
#include "services/builtin.hpp"
#include "windhover/host.hpp"

namespace windhover {
namespace {

using nlohmann::json;

json size(Size s) {
    return {{"width", s.width}, {"height", s.height}};
}
json position(Position p) {
    return {{"x", p.x}, {"y", p.y}};
}

json monitor(const Monitor& m) {
    return {{"name", m.name},
            {"position", position(m.position)},
            {"size", size(m.size)},
            {"workArea", {{"position", position(m.work_position)}, {"size", size(m.work_size)}}},
            {"scaleFactor", m.scale_factor}};
}

bool contains(const Monitor& m, double x, double y) {
    return x >= m.position.x && y >= m.position.y && x < m.position.x + m.size.width &&
           y < m.position.y + m.size.height;
}

struct Point {
    double x = 0;
    double y = 0;
    static constexpr auto fields = windhover::fields(field("x", &Point::x), field("y", &Point::y));
};

json theme(const WindowState& s) {
    if (!s.theme) return nullptr;
    return *s.theme == Theme::dark ? "dark" : "light";
}

class WindowService final : public Service {
  public:
    WindowService(Host& host, Windows& windows, Displays& displays)
        : host_(host), windows_(windows), displays_(displays) {}

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            // Each is one read of the window's state as it is now.
            state("scale_factor", [](const WindowState& s) -> json { return s.scale_factor; }),
            state("inner_position",
                  [](const WindowState& s) { return position(s.inner_position); }),
            state("outer_position",
                  [](const WindowState& s) { return position(s.outer_position); }),
            state("inner_size", [](const WindowState& s) { return size(s.inner_size); }),
            state("outer_size", [](const WindowState& s) { return size(s.outer_size); }),
            state("is_fullscreen", [](const WindowState& s) -> json { return s.fullscreen; }),
            state("is_minimized", [](const WindowState& s) -> json { return s.minimized; }),
            state("is_maximized", [](const WindowState& s) -> json { return s.maximized; }),
            state("is_focused", [](const WindowState& s) -> json { return s.focused; }),
            state("is_decorated", [](const WindowState& s) -> json { return s.decorated; }),
            state("is_resizable", [](const WindowState& s) -> json { return s.resizable; }),
            state("is_visible", [](const WindowState& s) -> json { return s.visible; }),
            state("is_enabled", [](const WindowState& s) -> json { return s.enabled; }),
            state("is_always_on_top", [](const WindowState& s) -> json { return s.always_on_top; }),
            state("title", [](const WindowState& s) -> json { return s.title; }),
            state("theme", theme),
            command<NoArguments>("get_all_windows", Runs::on_main,
                                 [this](Call&, const NoArguments&) -> Result {
                                     return Value{json(windows_.window_labels())};
                                 }),
            // What the window was created with; these do not change while it lives.
            configured("is_maximizable", [](const WindowConfig& c) { return c.maximizable; }),
            configured("is_minimizable", [](const WindowConfig& c) { return c.minimizable; }),
            configured("is_closable", [](const WindowConfig& c) { return c.closable; }),
            command<WindowTarget>("current_monitor", Runs::on_main,
                                  [this](Call& call, const WindowTarget& target) -> Result {
                                      const auto label = target.of(call);
                                      if (!windows_.window_state(label)) return no_window(label);
                                      const auto found = displays_.window_monitor(label);
                                      return Value{found ? monitor(*found) : json(nullptr)};
                                  }),
            command<NoArguments>("primary_monitor", Runs::on_main,
                                 [this](Call&, const NoArguments&) -> Result {
                                     const auto all = displays_.monitors();
                                     return Value{all.empty() ? json(nullptr)
                                                              : monitor(all.front())};
                                 }),
            command<NoArguments>("available_monitors", Runs::on_main,
                                 [this](Call&, const NoArguments&) -> Result {
                                     json all = json::array();
                                     for (const auto& m : displays_.monitors())
                                         all.push_back(monitor(m));
                                     return Value{all};
                                 }),
            // The display holding a point of the desktop, in physical pixels; null off every
            // display.
            command<Point>("monitor_from_point", Runs::on_main,
                           [this](Call&, const Point& at) -> Result {
                               for (const auto& m : displays_.monitors())
                                   if (contains(m, at.x, at.y)) return Value{monitor(m)};
                               return Value{json(nullptr)};
                           }),
            command<NoArguments>("cursor_position", Runs::on_main,
                                 [this](Call&, const NoArguments&) -> Result {
                                     auto at = displays_.cursor_position();
                                     if (!at) return std::unexpected(at.error());
                                     return Value{position(*at)};
                                 }),
            // The names a phone's system gives a window's task and scene; a desktop has neither.
            state("activity_name", [](const WindowState&) -> json { return nullptr; }),
            state("scene_identifier", [](const WindowState&) -> json { return nullptr; }),
            act("internal_toggle_maximize", WindowAction::toggle_maximize),
            act("close", WindowAction::close),
        };
    }

  private:
    template <class Read>
    Command state(std::string_view name, Read read) {
        return command<WindowTarget>(
            name, Runs::on_main, [this, read](Call& call, const WindowTarget& target) -> Result {
                const auto label = target.of(call);
                const auto found = windows_.window_state(label);
                if (!found) return no_window(label);
                return Value{json(read(*found))};
            });
    }

    Command configured(std::string_view name, bool (*read)(const WindowConfig&)) {
        return command<WindowTarget>(
            name, Runs::on_main, [this, read](Call& call, const WindowTarget& target) -> Result {
                const auto label = target.of(call);
                if (windows_.window_state(label))
                    for (const auto& window : host_.context().config.app.windows)
                        if (window.label == label) return Value{json(read(window))};
                return no_window(label);
            });
    }

    Command act(std::string_view name, WindowAction action) {
        return command<WindowTarget>(
            name, Runs::on_main, [this, action](Call& call, const WindowTarget& target) -> Result {
                const auto label = target.of(call);
                if (!windows_.act(label, action)) return no_window(label);
                return Value{json(nullptr)};
            });
    }

    Host& host_;
    Windows& windows_;
    Displays& displays_;
};

}  // namespace

ServiceFactory window_service(Windows& windows, Displays& displays) {
    return factory<WindowService>("window", std::ref(windows), std::ref(displays));
}

}  // namespace windhover
