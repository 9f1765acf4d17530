#include "platform/gtk/platform.hpp"
#include "windhover/error.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include "core/window_label.hpp"
#include "platform/gtk/extension_folder.hpp"
#include "platform/gtk/render_path.hpp"
#include "platform/gtk/seatless_display.hpp"
#include "platform/gtk/transport_messages.hpp"
#include "platform/gtk/web_window.hpp"

namespace windhover {

Expected<std::unique_ptr<Platform>> Platform::create(PlatformEvents& events,
                                                     const PlatformOptions& options) {
    // GTK is bound to the thread that starts it; a loop made elsewhere would strand every window.
    if (static_cast<pid_t>(syscall(SYS_gettid)) != getpid())
        return internal_error("the event loop must be created on the main thread");
    auto platform = std::make_unique<gtk::GtkPlatform>(events, options);
    if (auto started = platform->start(); !started) return std::unexpected(started.error());
    return std::unique_ptr<Platform>(std::move(platform));
}

namespace gtk {
namespace {

// A task and whether the platform it was posted to is still whole.
struct Posted {
    std::weak_ptr<const bool> open;
    std::function<void()> task;
};

gboolean run_posted(gpointer data) {
    const std::unique_ptr<Posted> posted(static_cast<Posted*>(data));
    if (posted->open.lock()) posted->task();
    return G_SOURCE_REMOVE;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<GtkPlatform*>(data)->scheme_request(request);
}

// The web view never downloads: whatever started it, the download stops here and the page hears
// why in its console.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    const auto& platform = *static_cast<GtkPlatform*>(data);
    if (platform.policy().downloads) return;
    webkit_download_cancel(download);
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (auto* view = webkit_download_get_web_view(download))
        platform.tell_page(view, "Download of " + std::string(uri ? uri : "a resource") +
                                     " refused: this application does not download files.");
}

}  // namespace

GtkPlatform::GtkPlatform(PlatformEvents& events, const PlatformOptions& options)
    : events_(events),
      identifier_(options.identifier),
      name_(options.name),
      policy_(*options.policy),
      dialogs_([this](std::string_view label) {
          const auto* window = find(label);
          return window ? GTK_WINDOW(window->window) : nullptr;
      }) {}

GtkPlatform::~GtkPlatform() {
    // Posted work runs no more: closing a window may turn the toolkit's loop (a dialog going,
    // the web view letting go of its process), and a task run then would find its app halfway
    // gone.
    open_.reset();
    // The app ended with windows still open (an exit page script asked for): each goes as if
    // closed, its page ending while everything the page reports to is still whole.
    while (!windows_.empty()) gtk_widget_destroy(windows_.begin()->second->window);
    if (loop_) g_main_loop_unref(loop_);
}

Expected<void> GtkPlatform::start() {
    choose_rendering_path();
    quiet_seatless_display();
    // The program's name, before the toolkit reads it: screen readers name the app by it, X11
    // window managers class its windows by it and Wayland compositors take it as the app's id.
    // Users know the app by the product's name, and its desktop entry matches windows by it.
    if (!name_.empty()) g_set_prgname(name_.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return platform_error("cannot open the display");
    loop_ = g_main_loop_new(nullptr, FALSE);

    // The web view keeps its browsing data below the app's local data directory, where the
    // file-system scope denies page script any access to it.
    const auto local_data = directory(BaseDirectory::app_local_data);
    // One instance per profile, decided before anything opens the web view's data. Where the
    // lock cannot be had the app runs without it, as it would without its data folder.
    if (local_data) {
        auto claimed = claim_profile(*local_data / "webview", [this] { present(); });
        if (!claimed)
            g_printerr("%s: running without the profile's lock: %s\n", name_.c_str(),
                       claimed.error().c_str());
        else if (*claimed)
            profile_ = std::move(*claimed);
        else
            handed_over_ = true;
        if (handed_over_) return {};
    }
    const auto cache = local_data ? *local_data / "webview" / "cache" : std::filesystem::path{};
    const auto data = local_data ? *local_data / "webview" / "data" : std::filesystem::path{};
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                     local_data ? data.c_str() : nullptr, "base-cache-directory",
                     local_data ? cache.c_str() : nullptr, nullptr)));
    web_context_ = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));

    // The bridge's page-side half lives in the web process. Without it the app's pages could
    // call nothing; a launch that went on without it would hide a broken install.
    auto extension = web_extension_folder(name_);
    if (!extension)
        return platform_error("the web-process extension cannot be loaded: " + extension.error());
    const auto folder = extension->string();
    webkit_web_context_set_web_extensions_directory(web_context_.get(), folder.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        web_context_.get(), g_variant_new(messages::init_format, std::string(app_origin).c_str()));
    g_signal_connect(web_context_.get(), "download-started", G_CALLBACK(&on_download_started),
                     this);

    const std::string scheme(app_scheme);
    webkit_web_context_register_uri_scheme(web_context_.get(), scheme.c_str(), &on_scheme_request,
                                           this, nullptr);
    auto* security = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    return {};
}

void GtkPlatform::set_default_icon(const Icon& icon) {
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != 4ull * icon.width * icon.height)
        return;
    GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width) * 4));
    gtk_window_set_default_icon(pixbuf.get());
}

Expected<void> GtkPlatform::create_window(const WindowConfig& config, const PageSetup& page) {
    if (auto free = label_is_free(window_labels(), config.label); !free)
        return std::unexpected(free.error());
    auto window = build_web_window(*this, web_context_.get(), config, page);
    if (!window) return std::unexpected(window.error());
    (*window)->session = std::make_unique<PageSession>(
        events_, page_numbers_, std::string(config.label), std::string(app_origin));
    windows_.emplace(std::string(config.label), std::move(*window));
    return {};
}

int GtkPlatform::run() {
    if (!windows_.empty()) g_main_loop_run(loop_);
    return status_;
}

void GtkPlatform::quit(int status) {
    status_ = status;
    g_main_loop_quit(loop_);
}

void GtkPlatform::post(std::function<void()> task) {
    if (!open_) return;
    auto owned = std::make_unique<Posted>(Posted{.open = open_, .task = std::move(task)});
    g_idle_add_full(G_PRIORITY_DEFAULT, &run_posted, owned.release(), nullptr);
}

// A later start asked for this instance: its windows come to the front, as the user expects of
// starting an app that already runs.
void GtkPlatform::present() {
    for (const auto& [label, window] : windows_) gtk_window_present(GTK_WINDOW(window->window));
}

std::vector<std::string> GtkPlatform::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) labels.push_back(label);
    return labels;
}

WebWindow* GtkPlatform::find(std::string_view label) const {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

std::string GtkPlatform::app_url(std::string_view relative) const {
    if (relative.find("://") != std::string_view::npos) return std::string(relative);
    while (relative.starts_with('/')) relative.remove_prefix(1);
    return std::string(app_origin) + "/" + std::string(relative);
}

void GtkPlatform::window_destroyed(WebWindow& window) {
    const auto it = windows_.find(window.label);
    if (it == windows_.end()) return;
    end_page(window);
    // The inspector closes as its view goes, after this: it must not report to a window that is
    // gone by then.
    auto* inspector = webkit_web_view_get_inspector(WEBKIT_WEB_VIEW(window.view));
    g_signal_handlers_disconnect_by_data(inspector, &window);
    if (auto* page = webkit_web_inspector_get_web_view(inspector))
        g_signal_handlers_disconnect_by_data(page, &window);
    windows_.erase(it);
    if (windows_.empty()) quit(0);
}

}  // namespace gtk
}  // namespace windhover
