// The shell's side of the bridge's transport: user messages from the web-process extension. A
// call's window and origin come from the web view that received it and that view's committed
// address; its page from the load the view shows; never from the message.

#include <gio/gunixfdlist.h>

#include <exception>

#include "platform/gtk/gtk_runtime.hpp"
#include "platform/gtk/shared_bytes.hpp"
#include "platform/gtk/transport_messages.hpp"

namespace windhover::gtk {
namespace {

bool own_content(std::string_view url) {
    return url.starts_with(std::string(app_origin) + "/");
}

// A string member of a message's parameters, borrowed and size-checked before any copy is made.
std::optional<std::string_view> text_at(GVariant* parameters, gsize index, std::size_t limit) {
    auto child = g_variant_get_child_value(parameters, index);
    gsize length = 0;
    const char* text = g_variant_get_string(child, &length);
    g_variant_unref(child);  // `text` stays valid: `parameters` holds the data
    if (length > limit) return std::nullopt;
    return std::string_view(text, length);
}

void answer_with(WebKitUserMessage* message, const char* name, GVariant* parameters,
                 GUnixFDList* fds = nullptr) {
    webkit_user_message_send_reply(message,
                                   webkit_user_message_new_with_fd_list(name, parameters, fds));
}

// A message's strings must be UTF-8; an error text may quote whatever bytes a path held.
GVariant* text_parameter(const std::string& text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return g_variant_new("(s)", text.c_str());
    GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return g_variant_new("(s)", valid.get());
}

void deliver(const GObjectPtr<WebKitUserMessage>& message, bridge::Answer answer) {
    using Kind = bridge::Answer::Kind;
    switch (answer.kind) {
        case Kind::value:
            return answer_with(message.get(), messages::value, text_parameter(answer.text));
        case Kind::error:
            return answer_with(message.get(), messages::error, text_parameter(answer.text));
        case Kind::bytes:
            break;
    }
    auto file = sealed_copy(answer.bytes);
    if (!file) return answer_with(message.get(), messages::error, text_parameter(file.error()));
    auto fds = GObjectPtr<GUnixFDList>::adopt(g_unix_fd_list_new());
    if (g_unix_fd_list_append(fds.get(), file->get(), nullptr) < 0)
        return answer_with(message.get(), messages::error,
                           g_variant_new("(s)", "cannot pass the bytes"));
    answer_with(message.get(), messages::bytes,
                g_variant_new("(t)", static_cast<guint64>(answer.bytes.size())), fds.get());
}

}  // namespace

bool GtkRuntime::user_message(WebWindow& window, WebKitUserMessage* message) {
    const std::string_view name = webkit_user_message_get_name(message);
    if (name == messages::page)
        start_page(window, webkit_user_message_get_parameters(message));
    else if (name == messages::call)
        receive_call(window, message);
    else
        return false;
    return true;
}

// The extension made a key for a new load of the app's own content in this view's top frame.
void GtkRuntime::start_page(WebWindow& window, GVariant* parameters) {
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) return;
    if (!own_content(window.committed_url)) return;
    const auto key = text_at(parameters, 0, 256);
    if (!key) return;
    end_page(window);
    window.page = ++last_page_;
    window.page_key = *key;
    events_.on_page_start(window.page, window.page_key);
}

void GtkRuntime::receive_call(WebWindow& window, WebKitUserMessage* message) {
    auto reply = GObjectPtr<WebKitUserMessage>::share(message);
    auto* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)")))
        return answer_with(message, messages::error,
                           g_variant_new("(s)", "bridge message is malformed"));
    const auto key = text_at(parameters, 0, 256);
    const auto command = text_at(parameters, 1, 1024);
    const auto args = text_at(parameters, 2, messages::max_args_bytes);
    if (!key || !command || !args)
        return answer_with(message, messages::error,
                           g_variant_new("(s)", "bridge message too large"));

    Bytes body;
    if (auto* fds = webkit_user_message_get_fd_list(message);
        fds && g_unix_fd_list_get_length(fds) > 0) {
        Descriptor file(g_unix_fd_list_get(fds, 0, nullptr));
        auto mapped = MappedBytes::map(file.get(), messages::max_body_bytes);
        if (!mapped) return answer_with(message, messages::error, text_parameter(mapped.error()));
        body.assign(mapped->bytes().begin(), mapped->bytes().end());
    }

    const auto& url = window.committed_url;
    events_.on_call(
        bridge::Incoming{.caller = {.window = window.label,
                                    .webview = window.label,
                                    .origin = own_content(url) ? Origin::local : Origin::remote,
                                    .url = url,
                                    .page = window.page},
                         .key = std::string(*key),
                         .command = std::string(*command),
                         .args = std::string(*args),
                         .body = std::move(body)},
        [reply](bridge::Answer answer) { deliver(reply, std::move(answer)); });
}

void GtkRuntime::end_page(WebWindow& window) {
    if (window.page == no_page) return;
    window.page_key.clear();
    events_.on_page_end(std::exchange(window.page, no_page));
}

// Every committed load replaces the page: what the previous one held goes with it. The new one,
// if it is the app's own content, starts when its side of the transport announces its key.
void GtkRuntime::load_committed(WebWindow& window) {
    end_page(window);
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(window.view));
    window.committed_url = uri ? uri : "";
}

WebWindow* GtkRuntime::showing(PageId page) const {
    if (page == no_page) return nullptr;
    for (const auto& [label, window] : windows_)
        if (window->page == page) return window.get();
    return nullptr;
}

bool GtkRuntime::call_back(PageId page, std::uint64_t callback, std::string payload) {
    auto* window = showing(page);
    if (!window) return false;
    auto* message = webkit_user_message_new(
        messages::callback,
        g_variant_new("(sts)", window->page_key.c_str(), static_cast<guint64>(callback),
                      payload.c_str()));  // JSON from the shell's encoder: UTF-8
    webkit_web_view_send_message_to_page(WEBKIT_WEB_VIEW(window->view), message, nullptr, nullptr,
                                         nullptr);
    return true;
}

void GtkRuntime::tell_page(WebKitWebView* view, const std::string& text) const {
    auto* message = webkit_user_message_new(messages::console, text_parameter(text));
    webkit_web_view_send_message_to_page(view, message, nullptr, nullptr, nullptr);
}

}  // namespace windhover::gtk
