#pragma once
// The web-view runtime's client library, loaded at run time from the runtime's own folder (no
// loader library of the platform's SDK is linked), and the environment it makes for the app's
// user-data folder: the one browser process the app's web views share.

#include <windows.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/win32/handles.hpp"
#include "platform/win32/webview/com.hpp"
#include "platform/win32/webview_runtime.hpp"

namespace windhover::win32::webview {

// Runs the thread's message loop until `done` says so or `timeout_ms` has passed; false on the
// timeout, or when the loop was asked to quit (the request is kept for the real loop).
[[nodiscard]] bool pump_until(const std::function<bool()>& done, DWORD timeout_ms);

// How long the runtime may take to start its browser process or make a web view.
inline constexpr DWORD start_timeout_ms = 60'000;

class WebEnvironment {
  public:
    // Loads the client library and makes the environment; a description of what failed, or of
    // the version found when the runtime is older than the shell needs.
    [[nodiscard]] static std::expected<std::unique_ptr<WebEnvironment>, std::string> create(
        const WebViewRuntime& runtime, const std::filesystem::path& user_data);

    WebEnvironment(const WebEnvironment&) = delete;
    WebEnvironment& operator=(const WebEnvironment&) = delete;
    ~WebEnvironment();

    [[nodiscard]] Environment& get() const { return *environment_.get(); }
    // As the browser process reports it: "120.0.2210.91", or "121.0.2277.4 beta".
    [[nodiscard]] const std::string& version() const { return version_; }

  private:
    WebEnvironment() = default;

    bool com_started_ = false;
    LibraryHandle library_;  // outlives every object the library made
    Com<Environment> environment_;
    std::string version_;
};

}  // namespace windhover::win32::webview
