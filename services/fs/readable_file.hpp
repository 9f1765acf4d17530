#pragma once
// A regular file opened for reading on behalf of a call, after the path check.

#include <expected>
#include <string>

#include <windhover/host.hpp>
#include <windhover/service.hpp>

#include "fd.hpp"

namespace windhover::fs {

struct ReadableFile {
    Fd file;
    std::string shown;  // the path as page script gave it
};

// Only a regular file: a pipe or device would hold a worker thread for as long as it pleases.
[[nodiscard]] std::expected<ReadableFile, std::string> open_readable(const Host& host,
                                                                     const Call& call);

// Everything from the current position to the end.
[[nodiscard]] std::expected<std::string, std::string> read_to_end(const ReadableFile& file);

}  // namespace windhover::fs
