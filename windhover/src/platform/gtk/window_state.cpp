// Window queries and the few window actions the shell performs for page script.
#include "platform/gtk/platform.hpp"

namespace windhover::gtk {

std::optional<WindowState> GtkPlatform::window_state(std::string_view label) const {
    const auto* found = find(label);
    if (!found) return std::nullopt;
    auto* window = GTK_WINDOW(found->window);
    WindowState state;
    state.title = gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
    state.scale_factor = gtk_widget_get_scale_factor(found->window);

    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &width, &height);
    state.inner_position = {static_cast<double>(x), static_cast<double>(y)};
    state.inner_size = {static_cast<double>(width), static_cast<double>(height)};
    state.outer_position = state.inner_position;
    state.outer_size = state.inner_size;
    if (auto* gdk = gtk_widget_get_window(found->window)) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        state.outer_position = {static_cast<double>(frame.x), static_cast<double>(frame.y)};
        state.outer_size = {static_cast<double>(frame.width), static_cast<double>(frame.height)};
        const auto flags = gdk_window_get_state(gdk);
        state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
        state.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
        state.minimized = flags & GDK_WINDOW_STATE_ICONIFIED;
        state.always_on_top = flags & GDK_WINDOW_STATE_ABOVE;
    }
    state.focused = gtk_window_is_active(window);
    state.decorated = gtk_window_get_decorated(window);
    state.resizable = gtk_window_get_resizable(window);
    state.visible = gtk_widget_get_visible(found->window);
    state.enabled = gtk_widget_get_sensitive(found->window);
    return state;
}

bool GtkPlatform::act(std::string_view label, WindowAction action) {
    auto* found = find(label);
    if (!found) return false;
    auto* window = GTK_WINDOW(found->window);
    switch (action) {
        case WindowAction::close:
            gtk_window_close(window);
            return true;
        case WindowAction::toggle_maximize: {
            // The window manager answers later: a second toggle before it has must undo the
            // first, not repeat it.
            const bool maximised = found->maximise_wanted.value_or(gtk_window_is_maximized(window));
            found->maximise_wanted = !maximised;
            if (maximised)
                gtk_window_unmaximize(window);
            else
                gtk_window_maximize(window);
            return true;
        }
    }
    return false;
}

}  // namespace windhover::gtk
