#pragma once
// A regular file opened for reading on behalf of a call, after the path check.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include <windhover/host.hpp>
#include <windhover/service.hpp>

#include "file.hpp"

namespace windhover::fs {

// The most a whole-file read hands page script at once. The bytes are held in the shell and
// again in the page (text escaped once more for the bridge), so the limit is what a desktop
// holds twice without strain and the page receives in about a second over the bridge; well
// below the largest ArrayBuffer the web engine takes. Larger text is read a line at a time.
inline constexpr std::uint64_t read_limit = std::uint64_t{256} << 20;

// The longest line a line reader hands out. A reader keeps its line in memory between calls
// and a page may hold many readers at once (up to its resource cap), so this is what keeps
// all of them together within a bounded, modest amount of memory.
inline constexpr std::size_t line_limit = std::size_t{1} << 20;

struct ReadableFile {
    File file;
    std::string shown;  // the path as page script gave it
};

// Only a regular file: a pipe or device would hold a worker thread for as long as it pleases.
// Where the call's scopes deny some folders, only a file with a single name (one hard link):
// another program may have given a denied file a second name inside the allowed folders, and
// from an open file there is no telling where its other names lie.
[[nodiscard]] std::expected<ReadableFile, std::string> open_readable(const Host& host,
                                                                     const Call& call);

// The whole file, as bytes or as text; a file above `limit` is refused before a byte is read,
// and one that grows past it while being read is refused too.
[[nodiscard]] std::expected<ByteBuffer, std::string> read_bytes(Host& host,
                                                                const ReadableFile& file,
                                                                std::uint64_t limit = read_limit);
[[nodiscard]] std::expected<std::string, std::string> read_text(const ReadableFile& file,
                                                                std::uint64_t limit = read_limit);

// "failed to read <path>: larger than the <limit> bytes one read takes"
[[nodiscard]] std::string too_large(std::string_view shown, std::uint64_t limit);

}  // namespace windhover::fs
