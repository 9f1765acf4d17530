// The fs service on Windows, where paths are spelt and matched differently from Linux: either
// separator, drive letters, names in any case, short names, names Windows does not allow, and
// links that are reparse points. Real files in a temporary folder, as page script reaches them.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "context.hpp"
#include "fs/fs.hpp"
#include "service_test_host.hpp"

namespace {

namespace stdfs = std::filesystem;
using windhover::BaseDirectory;
using windhover::Bytes;
using windhover::Result;

void write(const stdfs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string utf8(const stdfs::path& path) {
    const std::u8string bytes = path.u8string();
    return {bytes.begin(), bytes.end()};
}

stdfs::path from_utf8(std::string_view text) {
    return stdfs::path(std::u8string(text.begin(), text.end()));
}

std::optional<DWORD> listed_attributes(const stdfs::path& path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(search);
    return found.dwFileAttributes;
}

bool listed(const stdfs::path& path) {
    return listed_attributes(path).has_value();
}

// As the folder's listing tells it: wine's attribute query follows the host's links, and its
// listing shows only links to folders as links.
bool is_link(const stdfs::path& path) {
    const auto attributes = listed_attributes(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A symbolic link at `link` to `target`. Windows makes it itself; wine's call only pretends,
// but wine runs the host's own tools, and the host's links are links to its Windows programs.
bool make_link(const stdfs::path& target, const stdfs::path& link) {
    const DWORD flags = (stdfs::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && is_link(link)) return true;
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (unix_name == nullptr) return false;
    const auto unix_path = [&](const stdfs::path& path) {
        char* name = unix_name(path.c_str());
        std::string text = name ? name : "";
        HeapFree(GetProcessHeap(), 0, name);
        return stdfs::path(text).wstring();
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
        if (listed(link)) return true;
    return false;
}

struct FsWindows : ::testing::Test {
    windhover::testing::TestHost host{[] {
        auto context = kestrava::build_context();
        if (!context) throw std::runtime_error(context.error());
        return std::move(*context);
    }()};
    std::unique_ptr<windhover::Service> service = windhover::fs::make();
    stdfs::path data = host.path_of(BaseDirectory::app_data);
    stdfs::path local = host.path_of(BaseDirectory::app_local_data);

    void SetUp() override {
        ASSERT_TRUE(service->initialise(host, std::nullopt));
        host.create_app_directories();
    }

    Result invoke(std::string_view command, nlohmann::json args) {
        const windhover::Caller caller{"main", "main", windhover::Origin::local, "app://localhost/",
                                       0};
        auto grants =
            host.context().capabilities.authorize_call("plugin:fs|" + std::string(command), caller);
        if (!grants) return std::unexpected(grants.error());
        return windhover::testing::call(*service, command, std::move(args), std::move(*grants));
    }
    Result fs(std::string_view command, std::string_view path) {
        return invoke(command, nlohmann::json{{"path", path}});
    }
    static const nlohmann::json& json(const Result& result) {
        return std::get<nlohmann::json>(*result);
    }
};

TEST_F(FsWindows, NamesInAnyScriptAreReadListedAndMade) {
    // "été", "日本語.txt", "ß", "новая"
    const std::string summer = "\xC3\xA9t\xC3\xA9", japanese = "\xE6\x97\xA5\xE6\x9C\xAC.txt",
                      sharp_s = "\xC3\x9F", fresh = "\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x8F";
    stdfs::create_directories(data / from_utf8(summer));
    write(data / from_utf8(summer) / from_utf8(japanese), "first\r\nsecond");
    write(data / from_utf8(sharp_s), "x");
    write(data / "a.txt", "x");

    const std::string file = "$APPDATA/" + summer + "/" + japanese;
    const auto text = fs("read_text_file", file);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(json(text), "first\r\nsecond");
    const auto rid = fs("read_text_file_lines", file);
    ASSERT_TRUE(rid) << rid.error();
    EXPECT_EQ(json(invoke("read_text_file_lines_next", {{"rid", json(rid)}}))["line"], "first");

    const auto listing = fs("read_dir", "$APPDATA");
    ASSERT_TRUE(listing) << listing.error();
    const auto entry = [](std::string name, bool directory) {
        return nlohmann::json{{"name", std::move(name)},
                              {"isDirectory", directory},
                              {"isFile", !directory},
                              {"isSymlink", false}};
    };
    // By the bytes of the UTF-8 names: "ß" (C3 9F) before "été" (C3 A9).
    EXPECT_EQ(json(listing), nlohmann::json::array({entry("a.txt", false), entry(sharp_s, false),
                                                    entry(summer, true)}));

    const std::string made = "$APPDATA/" + summer + "/" + fresh + "/" + fresh;
    ASSERT_TRUE(invoke("mkdir", {{"path", made}, {"options", {{"recursive", true}}}}));
    EXPECT_TRUE(
        stdfs::is_directory(data / from_utf8(summer) / from_utf8(fresh) / from_utf8(fresh)));
    EXPECT_EQ(json(fs("exists", made)), true);
}

TEST_F(FsWindows, EverySpellingOfAPathInTheScopeReachesIt) {
    write(data / "notes.txt", "mine");
    std::string lower_drive = utf8(data / "notes.txt");
    lower_drive[0] = static_cast<char>(std::tolower(lower_drive[0]));
    std::string forward = utf8(data / "notes.txt");
    std::ranges::replace(forward, '\\', '/');
    for (const auto& spelling :
         {std::string("$APPDATA\\notes.txt"), utf8(data / "notes.txt"), lower_drive, forward,
          std::string("$APPDATA/NOTES.TXT"), std::string("$APPDATA\\sub\\..\\.\\notes.txt")}) {
        const auto text = fs("read_text_file", spelling);
        ASSERT_TRUE(text) << spelling << ": " << text.error();
        EXPECT_EQ(json(text), "mine") << spelling;
    }
}

TEST_F(FsWindows, TheWebViewDataIsDeniedHoweverItsFolderIsWritten) {
    stdfs::create_directories(local / "EBWebView/Default");
    write(local / "EBWebView/Default/Cookies", "secret");
    std::string full = utf8(local / "ebwebview/Default/Cookies");
    const std::string forbidden[] = {
        "$APPLOCALDATA/EBWebView/Default/Cookies",
        "$APPLOCALDATA/ebwebview/Default/Cookies",
        "$APPLOCALDATA\\EBWEBVIEW\\Default\\Cookies",
        "$APPLOCALDATA/x\\..\\EbWebView/Default",
        full,
    };
    for (const auto& path : forbidden)
        for (const auto* command : {"read_file", "read_dir", "exists"}) {
            const auto result = fs(command, path);
            ASSERT_FALSE(result) << command << " " << path;
            EXPECT_EQ(result.error(), "forbidden path: " + path);
        }
    // The folder itself is the local data directory's business; only what is inside is denied.
    EXPECT_EQ(json(fs("exists", "$APPLOCALDATA/EBWebView")), true);

    // The folder's short name, where the file system keeps one, would pass the deny entry.
    wchar_t short_path[MAX_PATH];
    const DWORD length = GetShortPathNameW((local / "EBWebView").c_str(), short_path, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::string short_name = utf8(stdfs::path(short_path).filename());
    if (short_name == "EBWebView") GTEST_SKIP() << "this file system keeps no short names";
    const std::string by_short_name = "$APPLOCALDATA/" + short_name + "/Default/Cookies";
    const auto read = fs("read_file", by_short_name);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "failed to read " + by_short_name +
                                ": a short name is not followed; use the entry's own name");
    EXPECT_FALSE(fs("read_dir", "$APPLOCALDATA/" + short_name));
}

TEST_F(FsWindows, NamesWindowsDoesNotAllowAreRefusedAndNothingIsMade) {
    write(data / "notes.txt", "mine");
    for (const std::string name : {"notes.txt:hidden", "notes.txt::$DATA", "a?b", "a|b", "a<b",
                                   "dir.", "dir ", "tab\there"}) {
        const std::string path = "$APPDATA/" + name;
        const auto read = fs("read_file", path);
        ASSERT_FALSE(read) << name;
        EXPECT_EQ(read.error(),
                  "failed to read " + path + ": the name is not one a folder may hold");
        const auto made =
            invoke("mkdir", {{"path", path + "/below"}, {"options", {{"recursive", true}}}});
        ASSERT_FALSE(made) << name;
    }
    EXPECT_EQ(json(fs("read_dir", "$APPDATA")).size(), 1u) << "nothing was made";
}

TEST_F(FsWindows, PathsOutsideTheScopeAreRefusedInEveryWindowsSpelling) {
    write(data / "notes.txt", "mine");
    const std::string forbidden[] = {
        "C:\\windows\\win.ini",
        "C:\\",
        "C:",
        "C:notes.txt",
        "\\windows\\win.ini",
        "/etc/passwd",
        "\\\\server\\share\\notes.txt",
        "\\\\?\\" + utf8(data / "notes.txt"),
        "\\\\.\\C:\\windows\\win.ini",
        "$APPDATA\\..\\..\\..",
        "$APPDATA\\..\\..\\..\\..\\..\\windows\\win.ini",
        "Z:\\etc\\passwd",
    };
    for (const auto& path : forbidden)
        for (const auto* command : {"read_file", "read_dir", "exists", "mkdir"}) {
            const auto result = fs(command, path);
            ASSERT_FALSE(result) << command << " " << path;
            EXPECT_EQ(result.error(), "forbidden path: " + path) << command;
        }
}

TEST_F(FsWindows, ALinkInsideTheScopeLeadsNowhere) {
    stdfs::create_directories(host.root() / "outside");
    write(host.root() / "outside/secret.txt", "secret");
    stdfs::create_directories(local / "EBWebView/Default");
    write(local / "EBWebView/Default/Cookies", "secret");
    // The links go before the temporary folder does: removing a folder tree under wine would
    // not end while a host link to a folder is inside it.
    const auto unlink = [](const stdfs::path& link) {
        if (!DeleteFileW(link.c_str())) RemoveDirectoryW(link.c_str());
    };
    const std::unique_ptr<FsWindows, std::function<void(FsWindows*)>> remove_links(
        this, [&](FsWindows*) {
            for (const auto* name : {"out", "webview", "secret.txt"}) unlink(data / name);
        });
    if (!make_link(host.root() / "outside", data / "out") ||
        !make_link(local / "EBWebView", data / "webview") ||
        !make_link(host.root() / "outside/secret.txt", data / "secret.txt"))
        GTEST_SKIP() << "no symbolic links can be made here";

    const std::pair<std::string_view, std::string_view> reads[] = {
        {"read_file", "$APPDATA/out/secret.txt"},
        {"read_text_file", "$APPDATA/secret.txt"},
        {"read_text_file_lines", "$APPDATA/webview/Default/Cookies"},
        {"read_dir", "$APPDATA/out"},
        {"exists", "$APPDATA/out/secret.txt"},
    };
    for (const auto& [command, path] : reads) {
        const auto result = fs(command, path);
        ASSERT_FALSE(result) << command << " " << path;
        EXPECT_TRUE(
            result.error().ends_with(std::string(path) + ": symbolic links are not followed"))
            << result.error();
    }
    EXPECT_FALSE(
        invoke("mkdir", {{"path", "$APPDATA/out/made"}, {"options", {{"recursive", true}}}}));
    EXPECT_FALSE(stdfs::exists(host.root() / "outside/made"));

    const auto listing = fs("read_dir", "$APPDATA");
    ASSERT_TRUE(listing) << listing.error();
    ASSERT_EQ(json(listing).size(), 3u);
    for (const auto& entry : json(listing)) {
        if (entry["name"] == "secret.txt" && !is_link(data / "secret.txt")) continue;
        EXPECT_EQ(entry["isSymlink"], true) << entry.dump();
        EXPECT_EQ(entry["isDirectory"], false) << entry.dump();
    }
}

}  // namespace
