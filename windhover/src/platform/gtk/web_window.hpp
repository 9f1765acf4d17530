#pragma once
#include <expected>
#include <memory>
#include <string>

#include "platform/gtk/platform.hpp"
#include "windhover/error.hpp"

namespace windhover::gtk {

// Creates a top-level window with its web view from one window entry of the configuration,
// shows it (unless it is configured hidden) and starts loading its page.
[[nodiscard]] Expected<std::unique_ptr<WebWindow>> build_web_window(GtkPlatform& platform,
                                                                    WebKitWebContext* context,
                                                                    const WindowConfig& config,
                                                                    const PageSetup& page);

}  // namespace windhover::gtk
