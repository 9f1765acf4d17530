#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <windhover/scoped_files.hpp>
#include "fs_service_fixture.hpp"

namespace {

using windhover::BaseDirectory;
using windhover::Bytes;
using windhover::ErrorKind;
using windhover::Result;
using windhover::testing::FsService;
using windhover::testing::json;
using windhover::testing::make_link;
using windhover::testing::RemovedFirst;
using windhover::testing::webview;
using windhover::testing::write;
namespace stdfs = std::filesystem;

TEST_F(FsService, ReadsFilesBelowTheAppDirectories) {
    write(data / "notes.txt", "h\xC3\xA9llo\nworld");
    const auto bytes = fs("read_file", "$APPDATA/notes.txt");
    ASSERT_TRUE(bytes) << bytes.error();
    const std::string expected = "h\xC3\xA9llo\nworld";
    const auto read = std::get<windhover::ByteBuffer>(*bytes).data();
    EXPECT_EQ(Bytes(read.begin(), read.end()), Bytes(expected.begin(), expected.end()));

    const auto text = fs("read_text_file", "$APPDATA/notes.txt");
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(json(text), expected);

    // Other spellings of the same file.
    for (const auto& spelling :
         {std::string("$APPDATA//./sub/../notes.txt"), (data / "notes.txt").string(),
          std::string("$HOME/data/app/notes.txt")}) {
        const auto again = fs("read_text_file", spelling);
        ASSERT_TRUE(again) << spelling << ": " << again.error();
        EXPECT_EQ(json(again), expected);
    }
}

#if !defined(_WIN32)
// Links and names that are not UTF-8; Windows has its own (fs_windows_test).
TEST_F(FsService, ListsADirectoryWithoutFollowingLinks) {
    stdfs::create_directory(data / "b_dir");
    write(data / "a_file", "x");
    stdfs::create_symlink("a_file", data / "c_link");
    // File names that are not UTF-8, which any stand-in text would make one name, or another
    // entry's: neither is listed.
    write(data / std::string("d_\xFF"), "x");
    write(data / std::string("d_\xFE"), "x");
    write(data / "d_\xEF\xBF\xBD", "x");
    const auto listing = fs("read_dir", "$APPDATA");
    ASSERT_TRUE(listing) << listing.error();
    const auto entry = [](std::string name, bool dir, bool file, bool link) {
        return nlohmann::json{
            {"name", name}, {"isDirectory", dir}, {"isFile", file}, {"isSymlink", link}};
    };
    EXPECT_EQ(json(listing), nlohmann::json::array({
                                 entry("a_file", false, true, false),
                                 entry("b_dir", true, false, false),
                                 entry("c_link", false, false, true),
                                 entry("d_\xEF\xBF\xBD", false, true, false),
                             }))
        << "one entry, the file really called so";
    ASSERT_TRUE(fs("read_dir", "$APPDATA/b_dir"));
    EXPECT_EQ(json(fs("read_dir", "$APPDATA/b_dir")), nlohmann::json::array());
}
#endif

TEST_F(FsService, TellsWhetherAPathExists) {
    write(data / "file", "x");
#if !defined(_WIN32)
    stdfs::create_symlink("/nonexistent", data / "dangling");
    EXPECT_EQ(json(fs("exists", "$APPDATA/dangling")), true);
#endif
    const std::pair<std::string_view, bool> cases[] = {
        {"$APPDATA", true},
        {"$APPDATA/file", true},
        {"$APPDATA/missing", false},
        {"$APPDATA/file/below", false},
        {"$APPCACHE/missing/deeper", false},
    };
    for (const auto& [path, exists] : cases) {
        const auto result = fs("exists", path);
        ASSERT_TRUE(result) << path << ": " << result.error();
        EXPECT_EQ(json(result), exists) << path;
    }
}

TEST_F(FsService, ReadsATextFileLineByLine) {
    const std::string long_line(100 * 1024, 'x');  // longer than one read from the disk
    write(data / "lines.txt", "first\r\nsecond\n\n" + long_line + "\nlast");
    const auto rid = fs("read_text_file_lines", "$APPDATA/lines.txt");
    ASSERT_TRUE(rid) << rid.error();
    std::vector<nlohmann::json> lines;
    for (int i = 0; i < 10; ++i) {
        const auto next = invoke("read_text_file_lines_next", {{"rid", json(rid)}});
        ASSERT_TRUE(next) << next.error();
        lines.push_back(json(next));
        if (json(next)["done"] == true) break;
    }
    const std::vector<nlohmann::json> expected = {
        {{"line", "first"}, {"done", false}}, {{"line", "second"}, {"done", false}},
        {{"line", ""}, {"done", false}},      {{"line", long_line}, {"done", false}},
        {{"line", "last"}, {"done", false}},  {{"line", nullptr}, {"done", true}},
    };
    EXPECT_EQ(lines, expected);
    // Done closes the reader.
    const auto after = invoke("read_text_file_lines_next", {{"rid", json(rid)}});
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().kind, ErrorKind::not_found);
}

#if !defined(_WIN32)
std::size_t open_descriptors() {
    return static_cast<std::size_t>(
        std::distance(stdfs::directory_iterator("/proc/self/fd"), stdfs::directory_iterator()));
}
#endif

TEST_F(FsService, LineReadersBelongToTheirPageAndAreCappedAndFreedWithIt) {
    write(data / "lines.txt", "one\ntwo\n");
    const windhover::PageId page = 11, other = 12;
    host.start_page(page);
    host.start_page(other);
    const auto open = [&](windhover::PageId in) {
        return invoke("read_text_file_lines", {{"path", "$APPDATA/lines.txt"}}, in);
    };
    const auto next = [&](const Result& rid, windhover::PageId in) {
        return invoke("read_text_file_lines_next", {{"rid", json(rid)}}, in);
    };
    const auto rid = open(page);
    ASSERT_TRUE(rid) << rid.error();
    const auto elsewhere = next(rid, other);
    ASSERT_FALSE(elsewhere);
    EXPECT_EQ(elsewhere.error().kind, ErrorKind::not_found);
    ASSERT_TRUE(next(rid, page));
    EXPECT_EQ(json(next(rid, page))["line"], "two");

#if !defined(_WIN32)
    const std::size_t before = open_descriptors();
#endif
    std::size_t opened = 1;
    for (; opened < windhover::ResourceTable::default_per_page_limit; ++opened)
        ASSERT_TRUE(open(page)) << opened;
    const auto refused = open(page);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::limit);
#if !defined(_WIN32)
    EXPECT_EQ(open_descriptors(), before + opened - 1) << "the refused reader's file is closed";
#endif
    EXPECT_TRUE(open(other)) << "the cap is the page's own";

    // Each reader counts against its page's budget at its fullest: a long line and a read.
    EXPECT_GE(host.budget().bytes_held(page), opened * (std::size_t{1} << 20));
    host.end_page(page);
    EXPECT_EQ(host.budget().bytes_held(page), 0u);
#if !defined(_WIN32)
    // All the page's files are closed with it; the other page's one reader stays open.
    EXPECT_EQ(open_descriptors(), before - 1 + 1);
#endif
    EXPECT_FALSE(next(rid, page)) << "an id from before the page went";
}

TEST_F(FsService, LineEdgeCases) {
    write(data / "empty.txt", "");
    write(data / "trailing.txt", "only\n");
    write(data / "broken.txt", "fine\nbad \xC3\x28\n");
    const auto read_lines =
        [&](std::string_view path) -> windhover::Expected<std::vector<std::string>> {
        const auto rid = fs("read_text_file_lines", path);
        if (!rid) return std::unexpected(rid.error());
        std::vector<std::string> out;
        for (;;) {
            const auto next = invoke("read_text_file_lines_next", {{"rid", json(rid)}});
            if (!next) return std::unexpected(next.error());
            if (json(next)["done"] == true) return out;
            out.push_back(json(next)["line"]);
        }
    };
    EXPECT_EQ(read_lines("$APPDATA/empty.txt"), std::vector<std::string>{});
    EXPECT_EQ(read_lines("$APPDATA/trailing.txt"), std::vector<std::string>{"only"});
    EXPECT_EQ(read_lines("$APPDATA/broken.txt").error().kind, ErrorKind::bad_argument);

    for (const auto& rid : {nlohmann::json(-1), nlohmann::json("1"), nlohmann::json(1.5),
                            nlohmann::json(9007199254740992LL)}) {
        const auto result = invoke("read_text_file_lines_next", {{"rid", rid}});
        ASSERT_FALSE(result) << rid.dump();
        EXPECT_EQ(result.error().kind, ErrorKind::bad_argument);
    }
    EXPECT_FALSE(invoke("read_text_file_lines_next", {{"rid", 99999}}));
}

TEST_F(FsService, TextThatIsNotUtf8IsAnErrorButItsBytesCanBeRead) {
    write(data / "binary", "\x89PNG\r\n\x1A\n\xFF");
    const auto text = fs("read_text_file", "$APPDATA/binary");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, ErrorKind::bad_argument);
    EXPECT_TRUE(fs("read_file", "$APPDATA/binary"));
}

TEST_F(FsService, MakesDirectoriesSeveralLevelsDown) {
    ASSERT_TRUE(invoke("mkdir", {{"path", "$APPDATA/a/b/c"}, {"options", {{"recursive", true}}}}));
    EXPECT_TRUE(stdfs::is_directory(data / "a/b/c"));
    ASSERT_TRUE(fs("mkdir", "$APPDATA/a/b/d"));
    EXPECT_TRUE(stdfs::is_directory(data / "a/b/d"));

    const std::pair<nlohmann::json, ErrorKind> failures[] = {
        {{{"path", "$APPDATA/x/y"}}, ErrorKind::not_found},
        {{{"path", "$APPDATA/a"}}, ErrorKind::platform},  // it exists already
        {{{"path", "$APPDATA/a"}, {"options", {{"recursive", "yes"}}}}, ErrorKind::bad_argument},
        {{{"path", "$APPDATA/a"}, {"options", true}}, ErrorKind::bad_argument},
        {{{"path", "$APPDATA/a"}, {"options", {{"recursiv", true}}}}, ErrorKind::bad_argument},
        {{{"path", 5}}, ErrorKind::bad_argument},
        {nlohmann::json::object(), ErrorKind::bad_argument},
    };
    for (const auto& [args, kind] : failures) {
        const auto result = invoke("mkdir", args);
        ASSERT_FALSE(result) << args.dump();
        EXPECT_EQ(result.error().kind, kind) << args.dump() << ": " << result.error();
    }
}

// Counted are the folders a call makes: an existing one costs nothing, a recursive call each it
// makes; the count belongs to the page and goes with it.
TEST_F(FsService, APageMakesAFixedNumberOfFolders) {
    const nlohmann::json recursive = {{"recursive", true}};
    ASSERT_TRUE(invoke("mkdir", {{"path", "$APPDATA/q/a/b"}, {"options", recursive}}));
    for (std::size_t i = 3; i < windhover::fs::DirectoryQuota::default_limit; ++i)
        ASSERT_TRUE(fs("mkdir", "$APPDATA/q/" + std::to_string(i))) << i;
    const auto full = fs("mkdir", "$APPDATA/q/one-more");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().kind, ErrorKind::limit) << full.error();
    EXPECT_FALSE(stdfs::exists(data / "q/one-more"));
    EXPECT_FALSE(invoke("mkdir", {{"path", "$APPDATA/q/x/y"}, {"options", recursive}}));
    EXPECT_TRUE(invoke("mkdir", {{"path", "$APPDATA/q/a/b"}, {"options", recursive}}))
        << "a folder that is there is no new one";
    EXPECT_TRUE(invoke("mkdir", {{"path", "$APPDATA/q/other-page"}}, 1));
    host.end_page(0);
    EXPECT_TRUE(fs("mkdir", "$APPDATA/q/one-more")) << "the next page starts afresh";
}

TEST_F(FsService, OnAFirstRunMakesTheAppDirectoryItself) {
    stdfs::remove_all(host.root() / "cache");
    const auto flat = fs("mkdir", "$APPCACHE");
    ASSERT_FALSE(flat);  // its parent is missing too
    EXPECT_EQ(flat.error().kind, ErrorKind::not_found);
    ASSERT_TRUE(
        invoke("mkdir", {{"path", "$APPCACHE/thumbs/small"}, {"options", {{"recursive", true}}}}));
    EXPECT_TRUE(stdfs::is_directory(host.path_of(BaseDirectory::app_cache) / "thumbs/small"));

    stdfs::remove(host.path_of(BaseDirectory::app_log));
    ASSERT_TRUE(fs("mkdir", "$APPLOG"));
    EXPECT_TRUE(stdfs::is_directory(host.path_of(BaseDirectory::app_log)));
}

TEST_F(FsService, RefusesPathsOutsideTheScopeAndTouchesNothing) {
    const auto outside = host.root() / "outside.txt";
    write(outside, "secret");
    stdfs::create_directories(local / webview / "data");
    write(local / webview / "data/cookies", "secret");
    const std::string nul("$APPDATA/a\0b", 12);
    std::vector<std::string> forbidden = {
        "$APPLOCALDATA/" + webview + "/data/cookies",
        "$APPLOCALDATA/x/../" + webview + "/data/cookies",
        "$APPLOCALDATA//" + webview + "///data/cookies",
        "$APPLOCALDATA/./" + webview + "/./data/cookies",
        "$APPDATA/../../local/app/" + webview + "/data/cookies",
        local.string() + "/" + webview + "/data/cookies",
        "$APPDATA/../../outside.txt",
        "$APPDATA/..",
        "$APPDATA/../../..",
        outside.string(),
        "$HOME/outside.txt",
        "$DOCUMENT/report.txt",
        "/etc/passwd",
        "/",
        "notes.txt",
        "./notes.txt",
        "",
        "$NOWHERE/notes.txt",
        nul,
    };
#if !defined(_WIN32)
    // Linux denies the folder itself too.
    forbidden.insert(forbidden.end(), {"$APPLOCALDATA/webview", "$APPLOCALDATA/webview/"});
#endif
    for (const auto& path : forbidden) {
        for (const auto* command : {"read_file", "read_text_file", "read_text_file_lines",
                                    "read_dir", "exists", "mkdir"}) {
            const auto result = fs(command, path);
            ASSERT_FALSE(result) << command << " " << path;
            EXPECT_EQ(result.error().message, "forbidden path: " + path) << command;
        }
    }
    // Too long for any system to open: refused as a forbidden path, with why.
    const auto long_path = "$APPDATA/" + std::string(5000, 'a');
    const auto too_long = fs("read_file", long_path);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().kind, ErrorKind::refused);
    EXPECT_TRUE(too_long.error().message.starts_with("forbidden path: " + long_path + " ("))
        << too_long.error();
    const auto made = invoke("mkdir", {{"path", "$APPLOCALDATA/x/../" + webview + "/data/new"},
                                       {"options", {{"recursive", true}}}});
    ASSERT_FALSE(made);
    EXPECT_FALSE(stdfs::exists(local / webview / "data/new"));
    EXPECT_FALSE(stdfs::exists(local / "x"));
}

TEST_F(FsService, ALinkInsideTheScopeLeadsNowhere) {
    stdfs::create_directories(host.root() / "outside");
    write(host.root() / "outside/secret.txt", "secret");
    stdfs::create_directories(local / webview / "data");
    write(local / webview / "data/cookies", "secret");
    const RemovedFirst links{{data / "out", data / "webview", data / "secret.txt"}};
    if (!make_link(host.root() / "outside", data / "out") ||
        !make_link(local / webview, data / "webview") ||
        !make_link(host.root() / "outside/secret.txt", data / "secret.txt"))
        GTEST_SKIP() << "no symbolic links can be made here";

    const std::pair<std::string_view, std::string_view> reads[] = {
        {"read_file", "$APPDATA/out/secret.txt"},
        {"read_text_file", "$APPDATA/secret.txt"},
        {"read_text_file_lines", "$APPDATA/webview/data/cookies"},
        {"read_dir", "$APPDATA/out"},
        {"exists", "$APPDATA/out/secret.txt"},
    };
    for (const auto& [command, path] : reads) {
        const auto result = fs(command, path);
        ASSERT_FALSE(result) << command << " " << path;
        EXPECT_TRUE(result.error().message.ends_with(std::string(path) +
                                                     ": symbolic links are not followed"))
            << result.error().message;
    }
    EXPECT_FALSE(
        invoke("mkdir", {{"path", "$APPDATA/out/made"}, {"options", {{"recursive", true}}}}));
    EXPECT_FALSE(stdfs::exists(host.root() / "outside/made"));

    // Listed as links, not as the folders they lead to.
    const auto listing = fs("read_dir", "$APPDATA");
    ASSERT_TRUE(listing) << listing.error();
    ASSERT_EQ(json(listing).size(), 3u);
    for (const std::size_t folder_link : {0, 2}) {  // "out", "webview"
        EXPECT_EQ(json(listing)[folder_link]["isSymlink"], true) << json(listing).dump();
        EXPECT_EQ(json(listing)[folder_link]["isDirectory"], false) << json(listing).dump();
    }
}

// Another program (page script cannot) may give a file in the web view's denied data a second
// name inside the allowed folders. An open file does not tell where its other names lie, so
// while the scope denies some folders a file with several names is not read at all.
TEST_F(FsService, AFileWithSeveralHardLinksIsNotRead) {
    stdfs::create_directories(local / webview / "data");
    write(local / webview / "data/cookies", "secret");
    stdfs::create_hard_link(local / webview / "data/cookies", data / "cookies");
    write(data / "a", "mine");
    stdfs::create_hard_link(data / "a", data / "b");  // both names allowed: refused all the same
    write(data / "single", "line\n");

    for (const auto* command : {"read_file", "read_text_file", "read_text_file_lines"}) {
        for (const auto* path : {"$APPDATA/cookies", "$APPDATA/b"}) {
            const auto result = fs(command, path);
            ASSERT_FALSE(result) << command << " " << path;
            EXPECT_EQ(result.error().message, "failed to read " + std::string(path) +
                                                  ": the file has 2 hard links, and another of its "
                                                  "names may lie in a denied folder");
        }
        EXPECT_TRUE(fs(command, "$APPDATA/single")) << command;
    }
    stdfs::remove(data / "a");  // one name left: an ordinary file again
    EXPECT_EQ(json(fs("read_text_file", "$APPDATA/b")), "mine");
}

// Sparse files: the size is real, the disk holds nothing, and a read that began would take
// all of it into memory.
TEST_F(FsService, AFileAboveTheReadLimitIsRefusedBeforeAnyByteIsRead) {
    for (const std::uint64_t size :
         {windhover::files::read_limit + 1, std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 1}) {
        stdfs::resize_file((write(data / "huge", ""), data / "huge"), size);
        for (const auto* command : {"read_file", "read_text_file"}) {
            const auto result = fs(command, "$APPDATA/huge");
            ASSERT_FALSE(result) << command << " " << size;
            EXPECT_EQ(result.error().kind, ErrorKind::limit);
        }
    }
    // A line reader takes large files a line at a time, each line held to a limit of its own.
    write(data / "huge", "first\n");
    stdfs::resize_file(data / "huge", windhover::files::read_limit * 2);
    const auto rid = fs("read_text_file_lines", "$APPDATA/huge");
    ASSERT_TRUE(rid) << rid.error();
    EXPECT_EQ(json(invoke("read_text_file_lines_next", {{"rid", json(rid)}}))["line"], "first");
    const auto second = invoke("read_text_file_lines_next", {{"rid", json(rid)}});
    ASSERT_FALSE(second);
    EXPECT_EQ(
        second.error().message,
        "failed to read $APPDATA/huge: line 2 is longer than the 1048576 bytes one read takes");
}

TEST_F(FsService, OperatingSystemErrorsSayWhatFailed) {
    stdfs::create_directory(data / "dir");
    write(data / "file", "x");
    std::vector<std::tuple<std::string_view, std::string_view, std::string_view>> cases = {
        {"read_file", "$APPDATA/missing.txt",
         "failed to read $APPDATA/missing.txt: No such file or directory"},
        {"read_text_file", "$APPDATA/dir", "failed to read $APPDATA/dir: Is a directory"},
        {"read_dir", "$APPDATA/file", "failed to read directory $APPDATA/file: Not a directory"},
        {"read_dir", "$APPDATA/missing",
         "failed to read directory $APPDATA/missing: No such file or directory"},
    };
#if !defined(_WIN32)
    ASSERT_EQ(::mkfifo((data / "pipe").c_str(), 0600), 0);
    cases.emplace_back("read_file", "$APPDATA/pipe",
                       "failed to read $APPDATA/pipe: not a regular file");
#endif
    for (const auto& [command, path, error] : cases) {
        const auto result = fs(command, path);
        ASSERT_FALSE(result) << command << " " << path;
        EXPECT_EQ(result.error().message, error);
    }
}

TEST_F(FsService, CommandsNoGrantedSetAllowsAreRefusedBeforeTheService) {
    const auto result = fs("write_file", "$APPDATA/x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Command plugin:fs|write_file not allowed by ACL");
}

}  // namespace
