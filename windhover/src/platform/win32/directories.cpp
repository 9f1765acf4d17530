// Where the well-known directories are on Windows (the shell's known folders), the app's own
// ones named after the application's identifier.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/platform.hpp"
#include "windhover/error.hpp"

namespace windhover::win32 {
namespace {

using std::filesystem::path;

std::optional<path> known(REFKNOWNFOLDERID which) {
    wchar_t* found = nullptr;
    const HRESULT result = SHGetKnownFolderPath(which, KF_FLAG_DEFAULT, nullptr, &found);
    std::optional<path> folder;
    if (SUCCEEDED(result) && found) folder = path(found);
    CoTaskMemFree(found);  // owed even when the call fails
    return folder;
}

std::optional<path> executable_dir() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return std::nullopt;
        if (length < name.size()) return path(name.substr(0, length)).parent_path();
        name.resize(name.size() * 2);
    }
}

std::optional<path> temp_dir() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return path(std::wstring(buffer, length));
}

std::optional<path> below(std::optional<path> base, const path& rest) {
    if (!base) return std::nullopt;
    return *base / rest;
}

std::optional<path> locate(BaseDirectory which, const std::string& identifier) {
    const path app(identifier);
    switch (which) {
        case BaseDirectory::app_config:
            return below(known(FOLDERID_RoamingAppData), app);
        case BaseDirectory::app_data:
            return below(known(FOLDERID_RoamingAppData), app);
        case BaseDirectory::app_local_data:
            return below(known(FOLDERID_LocalAppData), app);
        case BaseDirectory::app_cache:
            return below(known(FOLDERID_LocalAppData), app);
        case BaseDirectory::app_log:
            return below(known(FOLDERID_LocalAppData), app / "logs");
        case BaseDirectory::audio:
            return known(FOLDERID_Music);
        case BaseDirectory::cache:
            return known(FOLDERID_LocalAppData);
        case BaseDirectory::config:
            return known(FOLDERID_RoamingAppData);
        case BaseDirectory::data:
            return known(FOLDERID_RoamingAppData);
        case BaseDirectory::local_data:
            return known(FOLDERID_LocalAppData);
        case BaseDirectory::desktop:
            return known(FOLDERID_Desktop);
        case BaseDirectory::document:
            return known(FOLDERID_Documents);
        case BaseDirectory::download:
            return known(FOLDERID_Downloads);
        case BaseDirectory::executable:
            return std::nullopt;
        case BaseDirectory::font:
            return known(FOLDERID_Fonts);
        case BaseDirectory::home:
            return known(FOLDERID_Profile);
        case BaseDirectory::log:
            return std::nullopt;
        case BaseDirectory::picture:
            return known(FOLDERID_Pictures);
        case BaseDirectory::public_share:
            return known(FOLDERID_Public);
        case BaseDirectory::resource:
            return executable_dir();
        case BaseDirectory::runtime:
            return std::nullopt;
        case BaseDirectory::temp:
            return temp_dir();
        case BaseDirectory::template_:
            return known(FOLDERID_Templates);
        case BaseDirectory::video:
            return known(FOLDERID_Videos);
    }
    return std::nullopt;
}

}  // namespace

Expected<path> Win32Platform::directory(BaseDirectory which) const {
    auto found = locate(which, identifier_);
    if (!found || found->empty())
        return fail(ErrorKind::not_found, "this directory is not known on this system");
    return *found;
}

}  // namespace windhover::win32
