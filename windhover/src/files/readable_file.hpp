#pragma once
// A regular file opened for reading after the path check, and reading it whole.

#include <cstdint>
#include <expected>
#include <stop_token>
#include <string>
#include <string_view>

#include <windhover/host.hpp>
#include <windhover/scoped_files.hpp>

#include "files/file.hpp"
#include "windhover/error.hpp"

namespace windhover::files {

struct ReadableFile {
    File file;
    std::string shown;  // the path as page script gave it
};

// The terms `read_file` states: a regular file, with a single name where the scopes deny some
// folders.
[[nodiscard]] Expected<ReadableFile> open_readable(const ScopedPath& path);

// The whole file, as bytes or as text; a file above `limit` is refused before a byte is read,
// and one that grows past it while being read is refused too. Reading gives up once `stop` is
// raised.
[[nodiscard]] Expected<ByteBuffer> read_bytes(Host& host, const ReadableFile& file,
                                              std::uint64_t limit = read_limit,
                                              std::stop_token stop = {});
[[nodiscard]] Expected<std::string> read_text(const ReadableFile& file,
                                              std::uint64_t limit = read_limit,
                                              std::stop_token stop = {});

// "failed to read <path>: larger than the <limit> bytes one read takes"
[[nodiscard]] Error too_large(std::string_view shown, std::uint64_t limit);

}  // namespace windhover::files
