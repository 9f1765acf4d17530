// The page's right-click menus, where a test can read them: the probe is linked with
// `--wrap=webkit_web_view_load_uri`, which the shell calls once it has set a window's view up, so
// the view is watched from then on. For each right-click a line "asked: <items>" names what the
// engine offered (written as the menu is asked for, before any handler) and a line
// "shown: <items>" what the view then shows, after the shell's own handler; a menu the shell
// drops leaves no "shown" line. Items are the engine's action numbers, 0 for a separator. The
// lines go to the file named by KESTRAVA_PROBE_MENUS.
#include <fcntl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

extern "C" void __real_webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri);

namespace {

void note(const char* what, WebKitContextMenu* menu) {
    static const int fd = [] {
        const char* path = std::getenv("KESTRAVA_PROBE_MENUS");
        return path ? ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
    }();
    if (fd < 0) return;
    std::string line = what;
    line += ":";
    for (guint i = 0; i < webkit_context_menu_get_n_items(menu); ++i) {
        auto* item = webkit_context_menu_get_item_at_position(menu, i);
        line +=
            " " + std::to_string(static_cast<int>(webkit_context_menu_item_get_stock_action(item)));
    }
    line += "\n";
    // A line not written leaves the test waiting for it: it fails, it does not pass.
    const auto written = ::write(fd, line.data(), line.size());
    static_cast<void>(written);
}

gboolean asked(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count >= 2) note("asked", WEBKIT_CONTEXT_MENU(g_value_get_object(&values[1])));
    return TRUE;  // stays for every later emission
}

gboolean shown(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    note("shown", menu);
    return FALSE;
}

}  // namespace

extern "C" void __wrap_webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
    static const bool hooked = [] {
        g_signal_add_emission_hook(g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW), 0, &asked,
                                   nullptr, nullptr);
        return true;
    }();
    static_cast<void>(hooked);
    if (!g_object_get_data(G_OBJECT(view), "menu-record")) {
        g_object_set_data(G_OBJECT(view), "menu-record", GINT_TO_POINTER(1));
        g_signal_connect(view, "context-menu", G_CALLBACK(&shown), nullptr);
    }
    __real_webkit_web_view_load_uri(view, uri);
}
