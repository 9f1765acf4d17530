// The fs service on Windows, where paths are spelt and matched differently from Linux: either
// separator, drive letters, names in any case, short names and names Windows does not allow.
// Links are tested with Linux (fs_service_test). Real files in a temporary folder.
#include <windows.h>

#include <gtest/gtest.h>

#include "fs_service_fixture.hpp"

namespace {

namespace stdfs = std::filesystem;
using windhover::testing::json;
using windhover::testing::write;

std::string utf8(const stdfs::path& path) {
    const std::u8string bytes = path.u8string();
    return {bytes.begin(), bytes.end()};
}

stdfs::path from_utf8(std::string_view text) {
    return stdfs::path(std::u8string(text.begin(), text.end()));
}

struct FsWindows : windhover::testing::FsService {};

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
            EXPECT_EQ(result.error().message, "forbidden path: " + path);
        }
    // Spellings Windows would once have read as the folder itself pass the deny entry as text,
    // and are stopped at the name.
    for (const std::string spelling : {"EBWebView.", "EBWebView ", "EBWebView::$INDEX_ALLOCATION",
                                       "EBWebView:$I30:$INDEX_ALLOCATION"}) {
        const std::string path = "$APPLOCALDATA/" + spelling + "/Default/Cookies";
        const auto result = fs("read_file", path);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().message,
                  "failed to read " + path + ": the name is not one a folder may hold");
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
    EXPECT_EQ(read.error().message, "failed to read " + by_short_name +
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
        EXPECT_EQ(read.error().message,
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
            EXPECT_EQ(result.error().message, "forbidden path: " + path) << command;
        }
}

}  // namespace
