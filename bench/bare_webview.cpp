// The baseline the desktop app is measured against: the least a program needs to show the HUD
// page in WebKitGTK (one window, one web view, the page answered from memory through a custom
// scheme), so that every cost the shell adds shows as a ratio above 1.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>

#if BARE_WEBVIEW_CHOOSES_RENDERING_PATH
#include "platform/gtk/render_path.hpp"
#endif

// The page is part of the program, as it is in the app: nothing is read from disk at run time.
asm(".section .rodata\n"
    ".global bare_page_begin\n"
    ".global bare_page_end\n"
    "bare_page_begin:\n"
    ".incbin \"" BARE_WEBVIEW_PAGE
    "\"\n"
    "bare_page_end:\n"
    ".previous\n");
extern "C" const char bare_page_begin[];
extern "C" const char bare_page_end[];

namespace {

constexpr int window_width = 1360;
constexpr int window_height = 900;

void answer_page(WebKitURISchemeRequest* request, gpointer) {
    const auto size = static_cast<gsize>(bare_page_end - bare_page_begin);
    GInputStream* stream = g_memory_input_stream_new_from_data(bare_page_begin, size, nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), "text/html");
    g_object_unref(stream);
}

}  // namespace

int main() {
#if BARE_WEBVIEW_CHOOSES_RENDERING_PATH
    windhover::gtk::choose_rendering_path();
#endif
    gtk_init(nullptr, nullptr);

    webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "bare", &answer_page,
                                           nullptr, nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
    gtk_window_set_default_size(GTK_WINDOW(window), window_width, window_height);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
    gtk_widget_show_all(window);

    gtk_main();
}
