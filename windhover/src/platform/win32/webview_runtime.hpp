#pragma once
// The WebView2 runtime, found at run time without the vendor's loader library. An installed
// runtime is found the way the vendor documents detecting it: a version ("pv", neither empty
// nor 0.0.0.0) registered for the runtime's client id by the machine-wide installation (in the
// registry's 32-bit view, which a 64-bit system keeps below WOW6432Node) or by the per-user one,
// and the folder its updater records for the same id (ClientState, value "EBWebView"), which is
// where the loader library looks too. The stable runtime comes first, then the preview channels
// of the browser (beta, dev, canary), in the loader's documented default order, since the vendor
// documents a preview channel at the required build as a runtime an application may use. A
// fixed-version runtime shipped with the application is named instead by the documented
// variable WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, a relative folder below the executable's own.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace windhover::win32 {

struct WebViewRuntime {
    std::string version;           // as registered, e.g. "120.0.2210.91"; empty for a named folder
    std::filesystem::path folder;  // the runtime's own files, its client library below
    bool fixed_version = false;    // named by the folder variable rather than installed
};

// A runtime version: "major.minor.build.patch", as registered and as the environment reports it.
using RuntimeVersion = std::array<std::uint32_t, 4>;

// The oldest runtime with every interface the shell requires: the download event's
// (ICoreWebView2_4) came last, with SDK 1.0.902.49, which needs runtime 92.0.902.49. Shared
// buffers (runtime 111.0.1661.34) are used where offered and are not required.
inline constexpr std::string_view minimum_runtime_version = "92.0.902.49";

// The version at the start of `text` ("120.0.2210.91", or "121.0.2277.4 beta" as a preview
// channel reports itself); nothing for anything else.
[[nodiscard]] std::optional<RuntimeVersion> parse_runtime_version(std::string_view text);

// Nothing when `found` is at least the minimum; otherwise the text that says which version was
// found and which is needed.
[[nodiscard]] std::expected<void, std::string> check_runtime_version(std::string_view found);

// The runtime's client library, below its folder.
[[nodiscard]] std::filesystem::path client_library(const WebViewRuntime& runtime);

// The runtime, or a description of why there is none ("... is not installed ...", or the version
// found when it is too old).
[[nodiscard]] std::expected<WebViewRuntime, std::string> find_webview_runtime();

}  // namespace windhover::win32
