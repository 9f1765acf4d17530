#include "platform/gtk/gtk_runtime.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/gtk/render_path.hpp"
#include "platform/gtk/web_window.hpp"

namespace windhover {

std::expected<std::unique_ptr<Runtime>, std::string> Runtime::create(RuntimeEvents& events,
                                                                     std::string_view identifier) {
    // GTK is bound to the thread that starts it; a loop made elsewhere would strand every window.
    if (static_cast<pid_t>(syscall(SYS_gettid)) != getpid())
        return std::unexpected("the event loop must be created on the main thread");
    auto runtime = std::make_unique<gtk::GtkRuntime>(events, std::string(identifier));
    if (auto started = runtime->start(); !started) return std::unexpected(started.error());
    return runtime;
}

namespace gtk {
namespace {

// A page's promise waiting for its reply. Answered once; if the shell drops it unanswered, the
// page still hears back instead of waiting forever.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(GObjectPtr<JSCContext>::share(context)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        if (!reply_) return;
        webkit_script_message_reply_return_error_message(reply_, "the shell dropped this call");
        webkit_script_message_reply_unref(reply_);
    }

    void answer(const std::string& text) {
        if (!reply_) return;
        auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context_.get(), text.c_str()));
        webkit_script_message_reply_return_value(reply_, value.get());
        webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
    }

private:
    WebKitScriptMessageReply* reply_;
    GObjectPtr<JSCContext> context_;
};

gboolean run_posted(gpointer data) {
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
    return G_SOURCE_REMOVE;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<GtkRuntime*>(data)->scheme_request(request);
}

}  // namespace

GtkRuntime::GtkRuntime(RuntimeEvents& events, std::string identifier)
    : events_(events),
      identifier_(std::move(identifier)),
      dialogs_([this] { return parent_for_dialogs(); }) {}

GtkRuntime::~GtkRuntime() {
    if (loop_) g_main_loop_unref(loop_);
}

std::expected<void, std::string> GtkRuntime::start() {
    choose_rendering_path();
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
    loop_ = g_main_loop_new(nullptr, FALSE);

    // The web view keeps its browsing data below the app's local data directory, where the
    // file-system scope denies page script any access to it.
    const auto local_data = directory(BaseDirectory::app_local_data);
    const auto cache = local_data ? *local_data / "webview" / "cache" : std::filesystem::path{};
    const auto data = local_data ? *local_data / "webview" / "data" : std::filesystem::path{};
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                     local_data ? data.c_str() : nullptr, "base-cache-directory",
                     local_data ? cache.c_str() : nullptr, nullptr)));
    web_context_ = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));

    const std::string scheme(app_scheme);
    webkit_web_context_register_uri_scheme(web_context_.get(), scheme.c_str(), &on_scheme_request,
                                           this, nullptr);
    auto* security = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    return {};
}

void GtkRuntime::set_default_icon(const Icon& icon) {
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != 4ull * icon.width * icon.height)
        return;
    GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width) * 4));
    gtk_window_set_default_icon(pixbuf.get());
}

std::expected<void, std::string> GtkRuntime::create_window(const WindowConfig& config,
                                                           const PageSetup& page) {
    if (find(config.label)) return std::unexpected("a window labelled \"" + std::string(config.label) + "\" exists already");
    auto window = build_web_window(*this, web_context_.get(), config, page);
    if (!window) return std::unexpected(window.error());
    windows_.emplace(std::string(config.label), std::move(*window));
    return {};
}

int GtkRuntime::run() {
    if (!windows_.empty()) g_main_loop_run(loop_);
    return status_;
}

void GtkRuntime::quit(int status) {
    status_ = status;
    g_main_loop_quit(loop_);
}

void GtkRuntime::post(std::function<void()> task) {
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    g_idle_add_full(G_PRIORITY_DEFAULT, &run_posted, owned.release(), nullptr);
}

std::vector<std::string> GtkRuntime::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) labels.push_back(label);
    return labels;
}

WebWindow* GtkRuntime::find(std::string_view label) const {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

GtkWindow* GtkRuntime::parent_for_dialogs() const {
    for (const auto& [label, window] : windows_)
        if (gtk_window_is_active(GTK_WINDOW(window->window))) return GTK_WINDOW(window->window);
    return windows_.empty() ? nullptr : GTK_WINDOW(windows_.begin()->second->window);
}

std::string GtkRuntime::app_url(std::string_view relative) const {
    if (relative.find("://") != std::string_view::npos) return std::string(relative);
    while (relative.starts_with('/')) relative.remove_prefix(1);
    return std::string(app_origin) + "/" + std::string(relative);
}

void GtkRuntime::message_from(WebWindow& window, WebKitWebView* view, JSCValue* message,
                              WebKitScriptMessageReply* reply) {
    const char* uri = webkit_web_view_get_uri(view);
    const std::string url = uri ? uri : "";
    const bool own = url.starts_with(std::string(app_origin) + "/");
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
    events_.on_message(IncomingMessage{
        .window = window.label,
        .webview = window.label,
        .origin = own ? Origin::local : Origin::remote,
        .url = url,
        .text = GCharPtr(jsc_value_to_string(message)).get(),
        .reply = [pending](std::string answer) { pending->answer(answer); },
    });
}

void GtkRuntime::window_destroyed(WebWindow& window) {
    const auto it = windows_.find(window.label);
    if (it == windows_.end()) return;
    windows_.erase(it);
    if (windows_.empty()) quit(0);
}

}  // namespace gtk
}  // namespace windhover
