#pragma once
// The installed WebView2 runtime, found at run time the way its public documentation says an
// application detects it: the version ("pv") registered for the runtime's client id by the
// system-wide or the per-user installation, in the folder ("location") the installation names.
// A fixed-version runtime shipped beside an application is named instead by the documented
// environment variable WEBVIEW2_BROWSER_EXECUTABLE_FOLDER.

#include <expected>
#include <filesystem>
#include <string>

namespace windhover::win32 {

struct WebViewRuntime {
    std::string version;           // e.g. "120.0.2210.91"; empty for a named folder
    std::filesystem::path folder;  // the runtime's own files, its client library below
};

// The runtime's client library, below its folder.
[[nodiscard]] std::filesystem::path client_library(const WebViewRuntime& runtime);

// The runtime, or a description of why there is none ("... is not installed ...").
[[nodiscard]] std::expected<WebViewRuntime, std::string> find_webview_runtime();

}  // namespace windhover::win32
