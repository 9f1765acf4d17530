// What a window goes through that the app's listeners hear about: focus gained or lost, the
// desktop's light or dark preference changing, the user asking to close it.
#include "platform/gtk/platform.hpp"

namespace windhover::gtk {
namespace {

Theme desktop_theme(GtkSettings* settings) {
    gboolean prefer_dark = FALSE;
    char* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    const GCharPtr owned(name);
    const std::string_view theme = name ? name : "";
    return prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark") ? Theme::dark
                                                                               : Theme::light;
}

void on_active(GObject*, GParamSpec*, gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    window.platform->report(
        {.label = window.label,
         .kind = WindowEventKind::focus,
         .focused = static_cast<bool>(gtk_window_is_active(GTK_WINDOW(window.window)))});
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    window.platform->report({.label = window.label, .kind = WindowEventKind::close_requested});
    return FALSE;  // the request is reported, and the window closes as asked
}

void on_theme(GObject* settings, GParamSpec*, gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    window.platform->report({.label = window.label,
                             .kind = WindowEventKind::theme,
                             .theme = desktop_theme(GTK_SETTINGS(settings))});
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    const bool maximised = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    if (window.maximise_wanted == maximised) window.maximise_wanted.reset();
    return FALSE;
}

void forget_settings_handlers(GtkWidget* widget, gpointer data) {
    g_signal_handlers_disconnect_by_data(gtk_widget_get_settings(widget), data);
}

}  // namespace

void GtkPlatform::watch_window(WebWindow& window) {
    g_signal_connect(window.window, "notify::is-active", G_CALLBACK(on_active), &window);
    g_signal_connect(window.window, "delete-event", G_CALLBACK(on_delete), &window);
    g_signal_connect(window.window, "window-state-event", G_CALLBACK(on_state), &window);
    // The settings outlive the window: their handlers go with it.
    auto* settings = gtk_widget_get_settings(window.window);
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme),
                     &window);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme), &window);
    g_signal_connect(window.window, "destroy", G_CALLBACK(forget_settings_handlers), &window);
}

}  // namespace windhover::gtk
