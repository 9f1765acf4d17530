// The web inspector of a window's web view, where the window carries it (core/devtools_rule.hpp).
#include "core/devtools_rule.hpp"
#include "platform/gtk/platform.hpp"
#include "windhover/error.hpp"

namespace windhover::gtk {
namespace {

void on_closed(WebKitWebInspector*, gpointer data) {
    static_cast<WebWindow*>(data)->devtools_open = false;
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
    if (window->devtools_open) {
        webkit_web_inspector_close(inspector);
        window->devtools_open = false;
        return false;
    }
    if (!g_signal_handler_find(inspector, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, window))
        g_signal_connect(inspector, "closed", G_CALLBACK(on_closed), window);
    webkit_web_inspector_show(inspector);
    window->devtools_open = true;
    return true;
}

}  // namespace windhover::gtk
