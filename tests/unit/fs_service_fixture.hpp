#pragma once
// The fs service with the capability set this program is built with, over the app's own
// directories in a temporary folder, called as page script in the main window calls it; and
// what its tests need of the disk on each system.

#if defined(_WIN32)
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context.hpp"
#include "fs/directory_quota.hpp"
#include "fs/fs.hpp"
#include "service_test_host.hpp"

namespace windhover::testing {

inline void write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The folder below the local data directory where the web view keeps the page's data, which
// the scope denies: this build's own platform's.
#if defined(_WIN32)
inline const std::string webview = "EBWebView";
#else
inline const std::string webview = "webview";
#endif

inline const nlohmann::json& json(const Result& result) {
    return std::get<nlohmann::json>(*result);
}

struct FsService : ::testing::Test {
    TestHost host{[] {
        auto context = kestrava::build_context();
        if (!context) throw std::runtime_error(context.error());
        return std::move(*context);
    }()};
    std::unique_ptr<Service> service = make(fs::make(), host);
    std::filesystem::path data = host.path_of(BaseDirectory::app_data);
    std::filesystem::path local = host.path_of(BaseDirectory::app_local_data);

    void SetUp() override { host.create_app_directories(); }

    // The Authority first, then the service.
    Result invoke(std::string_view command, nlohmann::json args, PageId page = 0) {
        const Caller caller{"main", "main", Origin::local, "app://localhost/", page};
        auto grants =
            host.context().capabilities.authorize_call("plugin:fs|" + std::string(command), caller);
        if (!grants) return std::unexpected(grants.error());
        return call(*service, command, std::move(args), std::move(*grants), page);
    }
    Result fs(std::string_view command, std::string_view path) {
        return invoke(command, nlohmann::json{{"path", path}});
    }
};

#if defined(_WIN32)
// Whether the folder's listing holds `path`, and with what attributes: wine's attribute query
// follows the host's links.
inline std::optional<DWORD> listed_attributes(const std::filesystem::path& path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(search);
    return found.dwFileAttributes;
}

// A symbolic link at `link` to `target`. Windows makes it itself; wine's call only pretends,
// but wine runs the host's own tools, and the host's links are links to its Windows programs.
inline bool make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    const DWORD flags = (std::filesystem::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) {
        const auto attributes = listed_attributes(link);
        if (attributes && (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
    }
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (unix_name == nullptr) return false;
    const auto unix_path = [&](const std::filesystem::path& path) {
        char* name = unix_name(path.c_str());
        std::string text = name ? name : "";
        HeapFree(GetProcessHeap(), 0, name);
        return std::filesystem::path(text).wstring();
    };
    // Wine hands a host program its command line split at spaces, quotes and all; the
    // temporary folders hold no spaces.
    std::wstring command = L"Z:\\bin\\ln -s " + unix_path(target) + L" " +
                           unix_path(link.parent_path()) + L"/" + link.filename().wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine cannot wait on a host program's handle: wait for the link to show instead.
    for (int tries = 0; tries < 250; ++tries, Sleep(20))
        if (listed_attributes(link)) return true;
    return false;
}

inline void remove_link(const std::filesystem::path& link) {
    if (!DeleteFileW(link.c_str())) RemoveDirectoryW(link.c_str());
}
#else
inline bool make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code error;
    std::filesystem::create_symlink(target, link, error);
    return !error;
}

inline void remove_link(const std::filesystem::path& link) {
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
}
#endif

// Links removed before the temporary folder is: under wine, removing a tree that holds a host
// link to a folder does not end.
class RemovedFirst {
  public:
    explicit RemovedFirst(std::vector<std::filesystem::path> links) : links_(std::move(links)) {}
    RemovedFirst(const RemovedFirst&) = delete;
    RemovedFirst& operator=(const RemovedFirst&) = delete;
    ~RemovedFirst() {
        for (const auto& link : links_) remove_link(link);
    }

  private:
    std::vector<std::filesystem::path> links_;
};

}  // namespace windhover::testing
