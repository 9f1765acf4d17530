#pragma once
// The fs commands, each answering one decoded call. All block on the disk, so the service
// runs them on worker threads.

#include <windhover/host.hpp>
#include <windhover/service.hpp>

#include "directory_quota.hpp"

namespace windhover::fs {

// "mkdir": `path`, `options.recursive` -> null; the folders it makes count against the page's
// `quota`.
[[nodiscard]] Result make_directory(Host& host, const Call& call, DirectoryQuota& quota);
// "read_dir": `path` -> [{name, isDirectory, isFile, isSymlink}], by name; links not followed.
[[nodiscard]] Result read_directory(Host& host, const Call& call);
// "exists": `path` -> bool; a link counts as existing, whatever it points to.
[[nodiscard]] Result path_exists(Host& host, const Call& call);

// "read_file": `path` -> the bytes.
[[nodiscard]] Result read_file(Host& host, const Call& call);
// "read_text_file": `path` -> the contents as a string; not UTF-8 is an error.
[[nodiscard]] Result read_text_file(Host& host, const Call& call);

// "read_text_file_lines": `path` -> the resource id of a line reader.
[[nodiscard]] Result open_lines(Host& host, const Call& call);
// "read_text_file_lines_next": `rid` -> {"line": string, "done": false} per line, then
// {"line": null, "done": true}, at which point the reader is closed and its id forgotten.
[[nodiscard]] Result next_line(Host& host, const Call& call);

}  // namespace windhover::fs
