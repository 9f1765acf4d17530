#include "platform/gtk/window_settings.hpp"

#include <cmath>
#include <string>

namespace windhover::gtk {
namespace {

int pixels(double logical) {
    return static_cast<int>(std::lround(logical));
}

}  // namespace

void apply_window_settings(GtkWindow* window, const WindowConfig& config) {
    gtk_window_set_title(window, std::string(config.title).c_str());
    gtk_window_set_default_size(window, pixels(config.width), pixels(config.height));

    GdkGeometry geometry{};
    int hints = 0;
    if (config.min_width || config.min_height) {
        geometry.min_width = pixels(config.min_width.value_or(0));
        geometry.min_height = pixels(config.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (config.max_width || config.max_height) {
        geometry.max_width = config.max_width ? pixels(*config.max_width) : G_MAXSHORT;
        geometry.max_height = config.max_height ? pixels(*config.max_height) : G_MAXSHORT;
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints)
        gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));

    if (config.x && config.y)
        gtk_window_move(window, pixels(*config.x), pixels(*config.y));
    else if (config.center)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);

    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
    gtk_window_set_keep_above(window, config.always_on_top);
    gtk_window_set_keep_below(window, config.always_on_bottom);
    gtk_window_set_accept_focus(window, config.focusable);
    gtk_window_set_focus_on_map(window, config.focus);
    if (config.visible_on_all_workspaces) gtk_window_stick(window);
    if (config.maximized) gtk_window_maximize(window);
    if (config.fullscreen) gtk_window_fullscreen(window);
}

void apply_view_settings(WebKitWebView* view, const WindowConfig& config) {
    auto* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
    webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    if (config.user_agent)
        webkit_settings_set_user_agent(settings, std::string(*config.user_agent).c_str());
    if (config.background_color) {
        const GdkRGBA color{config.background_color->r / 255.0, config.background_color->g / 255.0,
                            config.background_color->b / 255.0, config.background_color->a / 255.0};
        webkit_web_view_set_background_color(view, &color);
    }
}

}  // namespace windhover::gtk
