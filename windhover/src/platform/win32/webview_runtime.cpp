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

std::optional<std::wstring> registered_version(const Registration& where) {
    const std::wstring key_name = std::wstring(where.clients) + runtime_client;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(where.root, key_name.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &raw) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const KeyHandle key(raw);
    std::array<wchar_t, 64> value{};
    DWORD bytes = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key.get(), L"pv", nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    std::wstring version(value.data());
    // An uninstalled runtime may leave its key behind with an empty or zero version.
    if (version.empty() || version == L"0.0.0.0") return std::nullopt;
    return version;
}

}  // namespace

std::expected<WebViewRuntime, std::string> find_webview_runtime() {
    for (const auto& where : registrations)
        if (auto version = registered_version(where)) return WebViewRuntime{narrow(*version)};
    return std::unexpected(
        "the WebView2 runtime is not installed (no version is registered for it on this "
        "system); install the WebView2 runtime and start the application again");
}

}  // namespace windhover::win32
