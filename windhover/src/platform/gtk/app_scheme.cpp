// The app's own content, answered from the shell's asset table on the app scheme, with the media
// type and headers of the shell's rules.
#include <libsoup/soup.h>

#include "platform/gtk/platform.hpp"

namespace windhover::gtk {
namespace {

void free_body(gpointer data) {
    std::unique_ptr<Bytes>(static_cast<Bytes*>(data)).reset();
}

void respond(WebKitURISchemeRequest* request, guint status, std::string_view type, Bytes content,
             std::span<const Header> extra) {
    // The body moves into GLib's hands and is freed when WebKit has read it.
    auto body = std::make_unique<Bytes>(std::move(content));
    const auto size = body->size();
    auto stream = GObjectPtr<GInputStream>::adopt(
        g_memory_input_stream_new_from_data(body->data(), static_cast<gssize>(size), nullptr));
    g_object_set_data_full(G_OBJECT(stream.get()), "windhover-body", body.release(), &free_body);
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(type).c_str());
    if (!extra.empty()) {
        auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : extra)
            soup_message_headers_append(headers, std::string(name).c_str(),
                                        std::string(value).c_str());
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    }
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void refuse_unknown(WebKitURISchemeRequest* request) {
    respond(request, 404, "text/plain", Bytes{'n', 'o', 't', ' ', 'f', 'o', 'u', 'n', 'd'}, {});
}

}  // namespace

void GtkPlatform::scheme_request(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const std::string_view where = path && *path ? path : "/";
    if (method && std::string_view(method) != "GET") return refuse_unknown(request);
    auto asset = events_.asset(where);
    if (!asset) return refuse_unknown(request);
    respond(request, 200, media_type_of(policy_, where), std::move(*asset), policy_.headers);
}

}  // namespace windhover::gtk
