#pragma once
// The page side of the bridge's transport on Windows: a start-up script the runtime runs in
// every document before the page's own script. Only the top frame of the app's own content
// gets `__WINDHOVER_INTERNALS__`; any other frame or page gets nothing. The script makes the
// load's key itself, announces it once, and keeps it and the waiting calls in its closure, out
// of page script's reach.

#include <string>
#include <string_view>

namespace windhover::win32::webview {

// The script for web views whose own content lives below `own_origin` ("http://host"): the
// transport, then `services` (the services' own start-up script) in the app's own top frame
// only, since the runtime runs start-up scripts in every frame.
[[nodiscard]] std::string page_script(std::string_view own_origin, std::string_view services);

}  // namespace windhover::win32::webview
