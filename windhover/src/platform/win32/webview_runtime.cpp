#include "platform/win32/webview_runtime.hpp"

#include <windows.h>

#include <array>
#include <optional>

#include "platform/win32/handles.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace windhover::win32 {
namespace {

constexpr wchar_t runtime_client[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

struct Registration {
    HKEY root;
    const wchar_t* clients;
};

// A 64-bit system keeps the system-wide registration in the 32-bit view; the per-user one
// sits in the user's own hive.
const std::array<Registration, 3> registrations{{
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\"},
    {HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate\\Clients\\"},
}};

std::optional<std::wstring> text_value(HKEY key, const wchar_t* name) {
    std::array<wchar_t, MAX_PATH + 1> value{};
    DWORD bytes = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    return std::wstring(value.data());
}

std::optional<WebViewRuntime> registered(const Registration& where) {
    const std::wstring key_name = std::wstring(where.clients) + runtime_client;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(where.root, key_name.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &raw) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const KeyHandle key(raw);
    const auto version = text_value(key.get(), L"pv");
    // An uninstalled runtime may leave its key behind with an empty or zero version.
    if (!version || version->empty() || *version == L"0.0.0.0") return std::nullopt;
    const auto location = text_value(key.get(), L"location");
    if (!location || location->empty()) return std::nullopt;
    return WebViewRuntime{narrow(*version), std::filesystem::path(*location) / *version};
}

// The folder the documented variable names, if it is set.
std::optional<std::filesystem::path> named_folder() {
    const DWORD length = GetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring folder(length, L'\0');
    folder.resize(
        GetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.data(), length));
    if (folder.empty()) return std::nullopt;
    return std::filesystem::path(folder);
}

}  // namespace

std::filesystem::path client_library(const WebViewRuntime& runtime) {
    return runtime.folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
}

std::expected<WebViewRuntime, std::string> find_webview_runtime() {
    if (auto folder = named_folder()) {
        WebViewRuntime runtime{"", *folder};
        std::error_code error;
        if (std::filesystem::is_regular_file(client_library(runtime), error)) return runtime;
        return std::unexpected(
            "the WebView2 runtime is not installed in the folder "
            "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER "
            "names (" +
            narrow(folder->wstring()) + ")");
    }
    for (const auto& where : registrations)
        if (auto runtime = registered(where)) return *runtime;
    return std::unexpected(
        "the WebView2 runtime is not installed (no version is registered for it on this "
        "system); install the WebView2 runtime and start the application again");
}

}  // namespace windhover::win32
