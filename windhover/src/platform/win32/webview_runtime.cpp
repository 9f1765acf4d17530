#include "platform/win32/webview_runtime.hpp"

#include <windows.h>

#include <charconv>
#include <vector>

#include "platform/win32/handles.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace windhover::win32 {
namespace {

// The client ids the runtime and the browser's preview channels register under, most stable
// first.
constexpr const wchar_t* channels[] = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",  // the WebView2 runtime
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",  // beta
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",  // dev
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",  // canary
};

struct Installation {
    HKEY root;
    REGSAM view;
};

// The machine-wide installation first, in the 32-bit view (WOW6432Node on a 64-bit system);
// then the per-user one, whose hive has one view only.
const Installation installations[] = {
    {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
    {HKEY_CURRENT_USER, 0},
};

constexpr wchar_t versions_key[] = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\";
constexpr wchar_t folders_key[] = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
constexpr wchar_t folder_variable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

std::optional<std::wstring> text_value(const Installation& where, const std::wstring& key_name,
                                       const wchar_t* name) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(where.root, key_name.c_str(), 0, KEY_QUERY_VALUE | where.view, &raw) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const KeyHandle key(raw);
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>((value.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    return std::wstring(value.data());  // up to its terminator, which the value may lack
}

std::string version_text(const RuntimeVersion& version) {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
           std::to_string(version[2]) + "." + std::to_string(version[3]);
}

std::string too_old(std::string_view found) {
    return "the installed WebView2 runtime is version " + std::string(found) +
           ", older than the version " + std::string(minimum_runtime_version) +
           " this application needs; update the WebView2 runtime and start the application again";
}

// What the search met on its way, for the reason it gives when it finds nothing usable.
struct Search {
    std::optional<RuntimeVersion> newest_too_old;
    std::optional<std::string> incomplete;  // a registration whose files are not where it says
};

std::optional<WebViewRuntime> registered(const Installation& where, const wchar_t* channel,
                                         Search& search) {
    const auto version = text_value(where, std::wstring(versions_key) + channel, L"pv");
    // An uninstalled runtime may leave its key behind with an empty or zero version.
    if (!version) return std::nullopt;
    const auto parsed = parse_runtime_version(narrow(*version));
    if (!parsed || *parsed == RuntimeVersion{}) return std::nullopt;
    if (!check_runtime_version(narrow(*version))) {
        if (!search.newest_too_old || *search.newest_too_old < *parsed)
            search.newest_too_old = *parsed;
        return std::nullopt;
    }
    const auto folder = text_value(where, std::wstring(folders_key) + channel, L"EBWebView");
    WebViewRuntime runtime{narrow(*version), folder ? std::filesystem::path(*folder) : "", false};
    std::error_code error;
    if (!folder || folder->empty() ||
        !std::filesystem::is_regular_file(client_library(runtime), error)) {
        search.incomplete = "version " + narrow(*version) +
                            " is registered, but its files are not " +
                            (folder ? "in " + narrow(*folder) : "named");
        return std::nullopt;
    }
    return runtime;
}

std::filesystem::path executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

// The folder the documented variable names, if it is set; a relative one lies below the
// executable's folder, whatever the current folder is.
std::optional<std::filesystem::path> named_folder() {
    const DWORD length = GetEnvironmentVariableW(folder_variable, nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring folder(length, L'\0');
    folder.resize(GetEnvironmentVariableW(folder_variable, folder.data(), length));
    if (folder.empty()) return std::nullopt;
    const std::filesystem::path named(folder);
    return named.is_absolute() ? named : executable_folder() / named;
}

}  // namespace

std::optional<RuntimeVersion> parse_runtime_version(std::string_view text) {
    RuntimeVersion version{};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (std::size_t part = 0; part < version.size(); ++part) {
        if (part > 0) {
            if (at == end || *at != '.') return std::nullopt;
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, version[part]);
        if (error != std::errc() || next == at) return std::nullopt;
        at = next;
    }
    // A preview channel names itself after the version.
    if (at != end && *at != ' ') return std::nullopt;
    return version;
}

std::expected<void, std::string> check_runtime_version(std::string_view found) {
    static const RuntimeVersion minimum = *parse_runtime_version(minimum_runtime_version);
    const auto version = parse_runtime_version(found);
    if (!version)
        return std::unexpected(
            "the WebView2 runtime reports a version this application cannot read (\"" +
            std::string(found) + "\")");
    if (*version < minimum) return std::unexpected(too_old(found));
    return {};
}

std::filesystem::path client_library(const WebViewRuntime& runtime) {
    return runtime.folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
}

std::expected<WebViewRuntime, std::string> find_webview_runtime() {
    if (auto folder = named_folder()) {
        WebViewRuntime runtime{"", *folder, true};
        std::error_code error;
        if (std::filesystem::is_regular_file(client_library(runtime), error)) return runtime;
        return std::unexpected(
            "the WebView2 runtime is not installed in the folder "
            "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names (" +
            narrow(folder->wstring()) + ")");
    }
    Search search;
    for (const auto* channel : channels)
        for (const auto& where : installations)
            if (auto runtime = registered(where, channel, search)) return *runtime;
    if (search.newest_too_old)
        return std::unexpected(too_old(version_text(*search.newest_too_old)));
    if (search.incomplete)
        return std::unexpected("the WebView2 runtime is not installed properly (" +
                               *search.incomplete +
                               "); install the WebView2 runtime again and start the application "
                               "again");
    return std::unexpected(
        "the WebView2 runtime is not installed (no version is registered for it on this "
        "system); install the WebView2 runtime and start the application again");
}

}  // namespace windhover::win32
