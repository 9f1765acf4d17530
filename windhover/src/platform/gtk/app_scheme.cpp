// The app's own content, answered from the shell's tables on the app scheme.
#include "platform/gtk/gtk_runtime.hpp"

namespace windhover::gtk {
namespace {

using Bytes = std::vector<std::uint8_t>;

void free_body(gpointer data) {
    std::unique_ptr<Bytes>(static_cast<Bytes*>(data)).reset();
}

}  // namespace

void GtkRuntime::scheme_request(WebKitURISchemeRequest* request) {
    auto* view = webkit_uri_scheme_request_get_web_view(request);
    std::string label;
    for (const auto& [name, window] : windows_)
        if (window->view == GTK_WIDGET(view)) label = name;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* path = webkit_uri_scheme_request_get_path(request);

    auto answer = events_.on_scheme_request(SchemeRequest{
        .webview = label,
        .method = method ? method : "GET",
        .path = path && *path ? path : "/",
    });

    // The body moves into GLib's hands and is freed when WebKit has read it.
    auto body = std::make_unique<Bytes>(std::move(answer.body));
    const auto size = body->size();
    auto stream = GObjectPtr<GInputStream>::adopt(
        g_memory_input_stream_new_from_data(body->data(), static_cast<gssize>(size), nullptr));
    g_object_set_data_full(G_OBJECT(stream.get()), "windhover-body", body.release(), &free_body);
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
    if (!answer.headers.empty()) {
        auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& header : answer.headers)
            soup_message_headers_append(headers, std::string(header.name).c_str(),
                                        std::string(header.value).c_str());
        // The response takes the headers over.
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace windhover::gtk
