// The baseline the command bridge is measured against: the least a program needs to answer page
// script in WebKitGTK (a script message handler that replies a fixed string at once) and to hand
// it a file's bytes (read into memory and answered on a custom scheme). It shows the same HUD
// page as the app, runs the same page script (bridge_bench.js) and times the calls the same way.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "message_arrivals.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/render_path.hpp"

// The page is part of the program, as it is in the app.
asm(".section .rodata\n"
    ".global bare_bridge_page_begin\n"
    ".global bare_bridge_page_end\n"
    "bare_bridge_page_begin:\n"
    ".incbin \"" BARE_BRIDGE_PAGE
    "\"\n"
    "bare_bridge_page_end:\n"
    ".previous\n");
extern "C" const char bare_bridge_page_begin[];
extern "C" const char bare_bridge_page_end[];

namespace {

using windhover::gtk::GBytesPtr;
using windhover::gtk::GCharPtr;
using windhover::gtk::GErrorPtr;
using windhover::gtk::GObjectPtr;

constexpr std::string_view reply_text = "kestrava-content-engine";

struct Bare {
    std::string file;  // served as /bench-64MiB.bin
    int status = 1;    // until the page reports
};

gboolean answer_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                     gpointer) {
    auto value = GObjectPtr<JSCValue>::adopt(
        jsc_value_new_string(jsc_value_get_context(message), reply_text.data()));
    webkit_script_message_reply_return_value(reply, value.get());
    return TRUE;
}

void finish(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    static_cast<Bare*>(data)->status =
        jsc_value_to_int32(webkit_javascript_result_get_js_value(result));
    gtk_main_quit();
}

void finish_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size,
                        const char* type) {
    webkit_uri_scheme_request_finish(request, stream, size, type);
    g_object_unref(stream);
}

void answer_scheme(WebKitURISchemeRequest* request, gpointer data) {
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (path == "/index.html") {
        const auto size = static_cast<gsize>(bare_bridge_page_end - bare_bridge_page_begin);
        return finish_with_stream(
            request, g_memory_input_stream_new_from_data(bare_bridge_page_begin, size, nullptr),
            static_cast<gint64>(size), "text/html");
    }
    char* contents = nullptr;
    gsize size = 0;
    GError* raw_error = nullptr;
    if (path != "/bench-64MiB.bin" || !g_file_get_contents(static_cast<Bare*>(data)->file.c_str(),
                                                           &contents, &size, &raw_error)) {
        GErrorPtr error(raw_error
                            ? raw_error
                            : g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
        return webkit_uri_scheme_request_finish_error(request, error.get());
    }
    GBytesPtr bytes(g_bytes_new_take(contents, size));
    finish_with_stream(request, g_memory_input_stream_new_from_bytes(bytes.get()),
                       static_cast<gint64>(size), "application/octet-stream");
}

}  // namespace

// Arguments as for bridge_bench_probe, then the file to serve.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PAGE_SCRIPT SETTINGS_JSON OUTPUT FILE\n", argv[0]);
        return 2;
    }
    windhover::gtk::choose_rendering_path();
    gtk_init(nullptr, nullptr);

    char* raw_text = nullptr;
    const bool read = g_file_get_contents(argv[1], &raw_text, nullptr, nullptr);
    const GCharPtr text(raw_text);
    const auto settings = nlohmann::json::parse(argv[2], nullptr, false);
    if (!read || settings.is_discarded() || !settings.is_object()) {
        std::fprintf(stderr, "cannot read the page script or the settings\n");
        return 2;
    }
    const std::string script = "window.__BRIDGE_BENCH__ = " + settings.dump() + ";\n" + text.get();

    Bare bare{.file = argv[4]};
    auto* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bare", &answer_scheme, &bare, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");

    auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    auto* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), user_script);
    webkit_user_script_unref(user_script);
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "bench",
                                                                           nullptr);
    g_signal_connect(content.get(), "script-message-with-reply-received::bench",
                     G_CALLBACK(answer_call), nullptr);
    webkit_user_content_manager_register_script_message_handler(content.get(), "finish");
    g_signal_connect(content.get(), "script-message-received::finish", G_CALLBACK(finish), &bare);

    // Each read comes with the call that marks it.
    auto arrivals = bench::MessageArrivals::record(settings.value("warmup", std::size_t{0}) +
                                                   settings.value("calls", std::size_t{0}) +
                                                   settings.value("reads", std::size_t{0}) + 1);
    if (!arrivals) {
        std::fprintf(stderr, "%s\n", arrivals.error().c_str());
        return 2;
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare bridge");
    gtk_window_set_default_size(GTK_WINDOW(window), 1360, 900);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content.get(), nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();

    if (auto saved = (*arrivals)->save(argv[3]); !saved) {
        std::fprintf(stderr, "%s\n", saved.error().c_str());
        return 2;
    }
    return bare.status;
}
