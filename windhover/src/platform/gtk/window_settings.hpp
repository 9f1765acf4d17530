#pragma once
// How one window entry of the configuration shapes the GTK window and its web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <windhover/config.hpp>

namespace windhover::gtk {

// Title, size limits, position and the window manager hints of the entry; before the window
// is shown, so the first map already carries them.
void apply_window_settings(GtkWindow* window, const WindowConfig& config);

// The web view's settings of the entry; before the first page loads.
void apply_view_settings(WebKitWebView* view, const WindowConfig& config);

}  // namespace windhover::gtk
