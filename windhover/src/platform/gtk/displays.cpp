// Displays and the pointer as GDK reports them. GDK speaks in application (logical) pixels;
// page script gets physical ones, as X11 itself counts them.
#include <cmath>

#include "platform/gtk/platform.hpp"
#include "windhover/error.hpp"

namespace windhover::gtk {
namespace {

Monitor describe(GdkMonitor* monitor) {
    const double scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area{}, work{};
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    const char* model = gdk_monitor_get_model(monitor);
    return Monitor{
        .name = model ? model : "",
        .position = {area.x * scale, area.y * scale},
        .size = {area.width * scale, area.height * scale},
        .work_position = {work.x * scale, work.y * scale},
        .work_size = {work.width * scale, work.height * scale},
        .scale_factor = scale,
    };
}

GdkMonitor* primary(GdkDisplay* display) {
    if (auto* monitor = gdk_display_get_primary_monitor(display)) return monitor;
    // X servers without RandR outputs name no primary; the first display stands in.
    return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

}  // namespace

std::vector<Monitor> GtkPlatform::monitors() const {
    std::vector<Monitor> all;
    auto* display = gdk_display_get_default();
    if (!display) return all;
    auto* first = primary(display);
    if (first) all.push_back(describe(first));
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
        if (auto* monitor = gdk_display_get_monitor(display, i); monitor != first)
            all.push_back(describe(monitor));
    return all;
}

std::optional<Monitor> GtkPlatform::window_monitor(std::string_view label) const {
    const auto* window = find(label);
    if (!window) return std::nullopt;
    auto* display = gtk_widget_get_display(window->window);
    auto* gdk = gtk_widget_get_window(window->window);
    // A window not yet on screen is where it will appear: on the primary display.
    auto* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : primary(display);
    if (!monitor) return std::nullopt;
    return describe(monitor);
}

Expected<Position> GtkPlatform::cursor_position() const {
    auto* display = gdk_display_get_default();
    auto* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    auto* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return fail(ErrorKind::not_found, "this display has no pointer");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    auto* monitor = gdk_display_get_monitor_at_point(display, x, y);
    const double scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return Position{x * scale, y * scale};
}

}  // namespace windhover::gtk
