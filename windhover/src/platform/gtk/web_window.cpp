#include "platform/gtk/web_window.hpp"
#include "windhover/error.hpp"

#include <libsoup/soup.h>

#include <array>

#include "platform/gtk/context_menu.hpp"
#include "platform/gtk/window_settings.hpp"

namespace windhover::gtk {
namespace {

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    return window.platform->user_message(window, message);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto& window = *static_cast<WebWindow*>(data);
    window.platform->load_committed(window);
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    window.platform->web_process_ended(window, reason);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto& window = *static_cast<WebWindow*>(data);
    window.platform->window_destroyed(window);
}

bool navigable(const WebPolicy& policy, std::string_view address) {
    if (address.starts_with(std::string(app_origin) + "/")) return true;
    for (const auto prefix : policy.navigable)
        if (address.starts_with(prefix)) return true;
    return false;
}

// An answer the web view would not show but hand to a download: an attachment, or a type the
// engine cannot display.
bool would_download(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
    auto* headers = webkit_uri_response_get_http_headers(
        webkit_response_policy_decision_get_response(decision));
    const char* disposition =
        headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    return disposition && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

// Navigation and downloads by the shell's rules: the web view goes only where they allow, opens
// no window of its own and never downloads; the page's console says why it was stopped. A window
// stopped after its renderer kept dying shows the shell's own plain page, at "about:blank".
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    const auto& window = *static_cast<WebWindow*>(data);
    const auto& platform = *window.platform;
    const auto& policy = platform.policy();
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (policy.downloads || !would_download(response)) return FALSE;
        const char* uri =
            webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        webkit_policy_decision_ignore(decision);
        platform.tell_page(view, "Download of " + std::string(uri ? uri : "a resource") +
                                     " refused: this application does not download files.");
        return TRUE;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view address = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (navigable(policy, address) || (window.restarts.stopped() && address == "about:blank")))
        return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && policy.new_windows &&
        navigable(policy, address))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

Expected<std::unique_ptr<WebWindow>> build_web_window(GtkPlatform& platform,
                                                      WebKitWebContext* context,
                                                      const WindowConfig& config,
                                                      const PageSetup& page) {
    auto window = std::make_unique<WebWindow>();
    window->platform = &platform;
    window->label = std::string(config.label);

    // One content manager per web view, for the services' start-up scripts.
    window->content =
        GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const std::string own_content = std::string(app_origin) + "/*";
    const std::array<const char*, 2> only_own = {own_content.c_str(), nullptr};
    if (!page.startup_script.empty()) {
        auto script = webkit_user_script_new(
            page.startup_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, only_own.data(), nullptr);
        webkit_user_content_manager_add_script(window->content.get(), script);
        webkit_user_script_unref(script);
    }

    window->view = GTK_WIDGET(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", window->content.get(),
        "is-ephemeral", config.incognito ? TRUE : FALSE, nullptr));
    auto* view = WEBKIT_WEB_VIEW(window->view);
    apply_view_settings(view, config);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), window.get());
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     window.get());
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), window.get());
    trim_context_menus(view);
    // Calls arrive on the view that shows the calling page: that names the window.
    g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), window.get());

    window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* gtk_window = GTK_WINDOW(window->window);
    // A group of its own: a dialog the window's page opens is modal to this window alone, as
    // its children join it; the app's other windows stay usable.
    const auto group = GObjectPtr<GtkWindowGroup>::adopt(gtk_window_group_new());
    gtk_window_group_add_window(group.get(), gtk_window);  // the window holds the group
    apply_window_settings(gtk_window, config);
    // A box, so that a menu bar can take its place above the view later.
    window->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(window->box), window->view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window->window), window->box);
    g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window.get());
    platform.watch_window(*window);

    window->home = platform.app_url(config.url);
    webkit_web_view_load_uri(view, window->home.c_str());
    if (config.visible) gtk_widget_show_all(window->window);
    return window;
}

}  // namespace windhover::gtk
