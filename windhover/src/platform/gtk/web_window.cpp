#include "platform/gtk/web_window.hpp"

#include <array>
#include <cmath>

namespace windhover::gtk {
namespace {

int pixels(double logical) {
    return static_cast<int>(std::lround(logical));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    window.runtime->message_from(window, WEBKIT_WEB_VIEW(window.view), message, reply);
    return TRUE;  // answered later, when the service is done
}

void on_destroy(GtkWidget*, gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    if (window.message_handler)
        g_signal_handler_disconnect(window.content.get(), window.message_handler);
    window.message_handler = 0;
    window.runtime->window_destroyed(window);
}

// Keeps the web view on the app's own content or plain web addresses; other schemes (file,
// data, javascript, custom handlers) would hand a page powers the shell never granted.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view address = uri ? uri : "";
    constexpr std::array<std::string_view, 3> allowed = {"windhover://", "http://", "https://"};
    for (const auto prefix : allowed)
        if (address.starts_with(prefix) && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
            return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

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

}  // namespace

std::expected<std::unique_ptr<WebWindow>, std::string> build_web_window(GtkRuntime& runtime,
                                                                        WebKitWebContext* context,
                                                                        const WindowConfig& config,
                                                                        const PageSetup& page) {
    auto window = std::make_unique<WebWindow>();
    window->runtime = &runtime;
    window->label = std::string(config.label);

    // One content manager per web view: a message's arrival on it names the sending view.
    window->content =
        GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const std::string own_content = std::string(app_origin) + "/*";
    const std::array<const char*, 2> only_own = {own_content.c_str(), nullptr};
    auto script = webkit_user_script_new(
        page.startup_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, only_own.data(), nullptr);
    webkit_user_content_manager_add_script(window->content.get(), script);
    webkit_user_script_unref(script);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            window->content.get(), "windhover", nullptr))
        return std::unexpected("cannot register the command bridge");
    window->message_handler =
        g_signal_connect(window->content.get(), "script-message-with-reply-received::windhover",
                         G_CALLBACK(on_message), window.get());

    window->view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                           "user-content-manager", window->content.get(), nullptr));
    auto* view = WEBKIT_WEB_VIEW(window->view);
    apply_view_settings(view, config);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);

    window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* gtk_window = GTK_WINDOW(window->window);
    apply_window_settings(gtk_window, config);
    // A box, so that a menu bar can take its place above the view later.
    window->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(window->box), window->view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window->window), window->box);
    g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window.get());
    runtime.watch_window(*window);

    webkit_web_view_load_uri(view, runtime.app_url(config.url).c_str());
    if (config.visible) gtk_widget_show_all(window->window);
    return window;
}

}  // namespace windhover::gtk
