// The web inspector of a window's web view, where the window carries it (core/devtools_rule.hpp).
#include "core/devtools_rule.hpp"
#include "platform/gtk/platform.hpp"
#include "windhover/error.hpp"

namespace windhover::gtk {
namespace {

void on_closed(WebKitWebInspector*, gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    window.devtools_open = false;
    window.devtools_loading = false;
}

// The inspector's page has loaded (or failed to): a close the page asked for meanwhile happens
// now.
void on_inspector_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto& window = *static_cast<WebWindow*>(data);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&on_inspector_loaded),
                                         data);
    window.devtools_loading = false;
    if (!window.devtools_open)
        webkit_web_inspector_close(webkit_web_view_get_inspector(WEBKIT_WEB_VIEW(window.view)));
}

}  // namespace

Expected<bool> GtkPlatform::toggle_devtools(std::string_view label) {
    auto* window = find(label);
    if (!window) return not_found(quoted("window", label));
    auto* view = WEBKIT_WEB_VIEW(window->view);
    auto* settings = webkit_web_view_get_settings(view);
    // The window was made with the engine's developer extras on exactly when it carries them.
    if (!webkit_settings_get_enable_developer_extras(settings))
        return refused(std::string(devtools_not_carried));
    auto* inspector = webkit_web_view_get_inspector(view);
    window->devtools_open = !window->devtools_open;
    // While the inspector's page loads, the last wish stands and is met once it has loaded.
    if (window->devtools_loading) return window->devtools_open;
    if (!window->devtools_open) {
        webkit_web_inspector_close(inspector);
        return false;
    }
    if (!g_signal_handler_find(inspector, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, window))
        g_signal_connect(inspector, "closed", G_CALLBACK(on_closed), window);
    webkit_web_inspector_show(inspector);
    // The inspector's page starts loading after this returns, unless it is still loaded from
    // its last showing.
    if (auto* page = webkit_web_inspector_get_web_view(inspector);
        page && (webkit_web_view_is_loading(WEBKIT_WEB_VIEW(page)) ||
                 !webkit_web_view_get_uri(WEBKIT_WEB_VIEW(page)))) {
        window->devtools_loading = true;
        g_signal_connect(page, "load-changed", G_CALLBACK(on_inspector_loaded), window);
    }
    return true;
}

}  // namespace windhover::gtk
