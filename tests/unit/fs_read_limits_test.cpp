#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <fstream>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "files/line_reader.hpp"
#include "files/readable_file.hpp"
#include "service_test_host.hpp"

namespace {

namespace stdfs = std::filesystem;
using windhover::ErrorKind;
using windhover::files::File;
using windhover::files::ReadableFile;

#if defined(_WIN32)
File::Native native(HANDLE handle) {
    return reinterpret_cast<File::Native>(handle);
}
#endif

// A pipe's two ends: the reading one, and the writing one holding `bytes` and then closed.
File pipe_holding(std::string_view bytes) {
#if defined(_WIN32)
    HANDLE reading = nullptr, writing = nullptr;
    if (!CreatePipe(&reading, &writing, nullptr, 1 << 16)) return File();
    File reader(native(reading)), writer(native(writing));
    DWORD wrote = 0;
    if (!bytes.empty() &&
        !WriteFile(writing, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr))
        return File();
    return reader;
#else
    int ends[2];
    if (::pipe(ends) != 0) return File();
    File reader(ends[0]), writer(ends[1]);
    if (::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return File();
    return reader;
#endif
}

windhover::Bytes bytes_of(const windhover::ByteBuffer& buffer) {
    return {buffer.data().begin(), buffer.data().end()};
}

struct ReadLimits : ::testing::Test {
    windhover::testing::TemporaryFolder folder;
    windhover::testing::TestHost host;

    File file_with(std::string_view bytes) {
        const auto path = folder.path() / "file";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
#if defined(_WIN32)
        return File(native(CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr)));
#else
        return File(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
#endif
    }
};

TEST_F(ReadLimits, AWholeFileIsReadUpToTheLimitAndRefusedPastIt) {
    struct Case {
        std::size_t size;
        std::uint64_t limit;
        bool read;
    };
    const Case cases[] = {
        {0, 0, true},
        {0, 10, true},
        {10, 10, true},
        {11, 10, false},
        {1, 0, false},
        {200000, 200000, true},  // several reads from the disk
        {200001, 200000, false},
        {(3 << 20) + 5, 4 << 20, true},  // several of the pieces one read takes at most
    };
    for (const auto& c : cases) {
        std::string content(c.size, 'x');
        for (std::size_t i = 0; i < c.size; i += 997) content[i] = static_cast<char>('a' + i % 26);
        const ReadableFile file{file_with(content), "$APPDATA/file"};
        const auto bytes = windhover::files::read_bytes(host, file, c.limit);
        const auto text =
            windhover::files::read_text(ReadableFile{file_with(content), "x"}, c.limit);
        if (c.read) {
            ASSERT_TRUE(bytes) << c.size << "/" << c.limit << ": " << bytes.error();
            EXPECT_EQ(bytes_of(*bytes), windhover::Bytes(content.begin(), content.end()));
            ASSERT_TRUE(text);
            EXPECT_EQ(*text, content);
        } else {
            ASSERT_FALSE(bytes) << c.size << "/" << c.limit;
            EXPECT_EQ(bytes.error().kind, ErrorKind::limit);
            EXPECT_FALSE(text);
        }
    }
}

// A read for a page that has gone gives up, whether it reads bytes or text.
TEST_F(ReadLimits, AReadWhoseCallerHasGoneGivesUp) {
    std::stop_source gone;
    gone.request_stop();
    const std::string content(2 << 20, 'z');
    const auto bytes = windhover::files::read_bytes(host, ReadableFile{file_with(content), "f"},
                                                    windhover::files::read_limit, gone.get_token());
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().kind, ErrorKind::refused);
    EXPECT_FALSE(windhover::files::read_text(ReadableFile{file_with(content), "f"},
                                             windhover::files::read_limit, gone.get_token()));
}

// What the size says is not trusted: a file that grows while it is read (here a pipe, whose
// size reads as 0) is cut off one byte past the limit.
TEST_F(ReadLimits, MoreBytesThanTheSizeSaidAreHeldToTheLimitToo) {
    for (const auto& [written, limit, read] :
         {std::tuple{100, 100, true}, std::tuple{101, 100, false}, std::tuple{0, 0, true}}) {
        File reading = pipe_holding(std::string(written, 'y'));
        ASSERT_TRUE(reading.valid());
        const auto bytes =
            windhover::files::read_bytes(host, ReadableFile{std::move(reading), "p"}, limit);
        EXPECT_EQ(bytes.has_value(), read) << written << "/" << limit;
        if (read) {
            EXPECT_EQ(bytes_of(*bytes), windhover::Bytes(static_cast<std::size_t>(written), 'y'));
        }
    }
}

TEST_F(ReadLimits, ALineLongerThanTheLimitIsAnErrorNotAGrowingBuffer) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string content;
        std::size_t max_line;
        Lines lines;                  // read before the error, or all of them
        std::optional<int> too_long;  // the line number that fails
    };
    const std::string big(150 * 1024, 'z');  // spans several reads from the disk
    const Case cases[] = {
        {"12345678\nabc", 8, {"12345678", "abc"}, std::nullopt},
        {"123456789\nabc", 8, {}, 1},
        {"ok\n123456789", 8, {"ok"}, 2},
        {"ok\r\n1234567\r\n", 8, {"ok", "1234567"}, std::nullopt},
        {big + "\n" + big + "z\n", big.size(), {big}, 2},
        {big + "z", big.size(), {}, 1},
    };
    for (const auto& c : cases) {
        windhover::files::FileLineReader reader(file_with(c.content), "$APPDATA/lines", c.max_line);
        Lines lines;
        std::optional<std::string> error;
        for (;;) {
            auto line = reader.next();
            if (!line) {
                error = line.error().message;
                break;
            }
            if (!*line) break;
            lines.push_back(std::move(**line));
        }
        EXPECT_EQ(lines, c.lines) << c.content.substr(0, 20);
        if (c.too_long) {
            ASSERT_TRUE(error) << c.content.substr(0, 20);
            EXPECT_EQ(*error, "failed to read $APPDATA/lines: line " + std::to_string(*c.too_long) +
                                  " is longer than the " + std::to_string(c.max_line) +
                                  " bytes one read takes");
        } else {
            EXPECT_FALSE(error) << *error;
        }
    }
}

}  // namespace
