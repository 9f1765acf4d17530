#include "platform/gtk/window_settings.hpp"

#include <gdk/gdkx.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/devtools_rule.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace windhover::gtk {
namespace {

// The label a window was created under, so a later window can name it as its parent.
constexpr const char* label_key = "windhover-label";

int pixels(double logical) {
    return static_cast<int>(std::lround(logical));
}

GdkRGBA rgba(const Color& color) {
    return {color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0};
}

// What the window manager may do to the window, written out in full once the window has its X
// window (replacing GTK's own, which only ever takes "close" away). Listed one by one rather
// than as "all but": some window managers read only that form.
int functions_of(const WindowConfig& config) {
    int functions = GDK_FUNC_MOVE;
    if (config.resizable) functions |= GDK_FUNC_RESIZE;
    if (config.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (config.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (config.closable) functions |= GDK_FUNC_CLOSE;
    return functions;
}

void on_realize(GtkWidget* widget, gpointer functions) {
    gdk_window_set_functions(gtk_widget_get_window(widget),
                             static_cast<GdkWMFunction>(GPOINTER_TO_INT(functions)));
}

// The X server fills a newly mapped window with its background before any drawing reaches it;
// without one it shows whatever lay there, for as long as GTK and the web view take to paint.
// Elsewhere (Wayland) nothing shows before the first frame, and the toplevel's surface also
// holds the margin where the decorations draw their shadow: a fill there would paint the
// shadow over in the page's colour.
void on_realize_fill(GtkWidget* widget, gpointer color) {
    if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget))) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(widget), static_cast<GdkRGBA*>(color));
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void free_color(gpointer color, GClosure*) {
    gdk_rgba_free(static_cast<GdkRGBA*>(color));
}

GtkWindow* window_labelled(std::string_view label) {
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* it = all; it != nullptr; it = it->next) {
        const auto* name =
            static_cast<const char*>(g_object_get_data(G_OBJECT(it->data), label_key));
        if (name != nullptr && label == name) found = GTK_WINDOW(it->data);
    }
    g_list_free(all);
    return found;
}

// The window's own background, painted under the web view before its first frame and wherever
// the view does not cover; the web view is given the same colour.
void paint_background(GtkWindow* window, const WindowConfig& config) {
    std::string css;
    if (config.background_color) {
        const auto& c = *config.background_color;
        char text[96];
        std::snprintf(text, sizeof text, "window { background-color: rgba(%d, %d, %d, %.4f); }",
                      c.r, c.g, c.b, c.a / 255.0);
        css = text;
    } else if (config.transparent) {
        css = "window { background-color: transparent; }";
    } else {
        return;
    }
    if (config.background_color && config.background_color->a == 255) {
        const GdkRGBA color = rgba(*config.background_color);
        g_signal_connect_data(window, "realize", G_CALLBACK(on_realize_fill), gdk_rgba_copy(&color),
                              &free_color, G_CONNECT_AFTER);
    }
    auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The window holds its web view directly or inside the box that makes room for a menu bar.
WebKitWebView* web_view_in(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    WebKitWebView* found = nullptr;
    for (GList* it = children; it && !found; it = it->next)
        found = web_view_in(GTK_WIDGET(it->data));
    g_list_free(children);
    return found;
}

// Ctrl with +, - or 0 zooms the page in, out or back, as a browser does: taken at the window,
// before the widget that has the focus sees the key.
gboolean on_zoom_key(GtkWidget* window, GdkEventKey* event, gpointer) {
    auto* view = web_view_in(gtk_bin_get_child(GTK_BIN(window)));
    if (!view) return FALSE;
    // Shift may be down too: on many layouts "+" is a shifted key.
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (!(modifiers & GDK_CONTROL_MASK) || (modifiers & ~(GDK_CONTROL_MASK | GDK_SHIFT_MASK)))
        return FALSE;
    const double level = webkit_web_view_get_zoom_level(view);
    constexpr double step = 1.1, smallest = 0.25, largest = 5.0;
    switch (event->keyval) {
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            webkit_web_view_set_zoom_level(view, std::min(level * step, largest));
            return TRUE;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract:
            webkit_web_view_set_zoom_level(view, std::max(level / step, smallest));
            return TRUE;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
            webkit_web_view_set_zoom_level(view, 1.0);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void apply_window_settings(GtkWindow* window, const WindowConfig& config) {
    g_object_set_data_full(G_OBJECT(window), label_key,
                           g_strndup(config.label.data(), config.label.size()), g_free);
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

    if (config.parent)
        if (auto* parent = window_labelled(*config.parent))
            gtk_window_set_transient_for(window, parent);
    if (config.window_classname) {
        const std::string name(*config.window_classname);
        // The only way GTK 3 offers to name one window's class rather than the whole program's.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_window_set_wmclass(window, name.c_str(), name.c_str());
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    if (config.theme)
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     *config.theme == Theme::dark ? TRUE : FALSE, nullptr);
    if (config.transparent)
        if (auto* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window))))
            gtk_widget_set_visual(GTK_WIDGET(window), visual);
    paint_background(window, config);

    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_deletable(window, config.closable);
    constexpr int every_function =
        GDK_FUNC_MOVE | GDK_FUNC_RESIZE | GDK_FUNC_MAXIMIZE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE;
    if (const int functions = functions_of(config); functions != every_function)
        g_signal_connect_after(window, "realize", G_CALLBACK(on_realize),
                               GINT_TO_POINTER(functions));
    if (config.zoom_hotkeys_enabled)
        g_signal_connect(window, "key-press-event", G_CALLBACK(on_zoom_key), nullptr);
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
    webkit_settings_set_enable_developer_extras(settings, carries_devtools(config));
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    // A page brought back from the back/forward cache keeps its old global object, whose load
    // the shell ended when it was left: its bridge would refuse every call. Going back loads the
    // page afresh instead, with a key and a channel of its own.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    if (config.user_agent)
        webkit_settings_set_user_agent(settings, std::string(*config.user_agent).c_str());
    // Set before the first page loads, so the first frame the view paints is already this
    // colour rather than the engine's white.
    if (config.background_color) {
        const GdkRGBA color = rgba(*config.background_color);
        webkit_web_view_set_background_color(view, &color);
    } else if (config.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    // WebKit takes drops from other programs for the page; without them the view is no target.
    if (!config.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view));
}

}  // namespace windhover::gtk
