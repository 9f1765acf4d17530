#pragma once
// The installed WebView2 runtime, found at run time the way its public documentation says an
// application detects it: the version ("pv") registered for the runtime's client id by the
// system-wide or the per-user installation.

#include <expected>
#include <string>

namespace windhover::win32 {

struct WebViewRuntime {
    std::string version;  // e.g. "120.0.2210.91"
};

// The runtime, or a description of why there is none ("... is not installed ...").
[[nodiscard]] std::expected<WebViewRuntime, std::string> find_webview_runtime();

}  // namespace windhover::win32
