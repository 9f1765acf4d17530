#pragma once
// The fs commands, each answering one decoded call. All block on the disk, so the service
// runs them on worker threads.

#include <string>

#include <windhover/host.hpp>
#include <windhover/resources.hpp>
#include <windhover/service.hpp>

#include "directory_quota.hpp"

namespace windhover::fs {

struct PathArgs {
    std::string path;
    static constexpr auto fields = windhover::fields(field("path", &PathArgs::path));
};

struct MakeDirectory {
    struct Options {
        bool recursive = false;
        static constexpr auto fields =
            windhover::fields(defaulted("recursive", &Options::recursive));
    };
    std::string path;
    Options options;
    static constexpr auto fields = windhover::fields(field("path", &MakeDirectory::path),
                                                     defaulted("options", &MakeDirectory::options));
};

struct NextLine {
    ResourceId rid = 0;
    static constexpr auto fields = windhover::fields(field("rid", &NextLine::rid, resource_ids));
};

// "mkdir" -> null; with `options.recursive`, missing parents are made too. The folders it makes
// count against the page's `quota`.
[[nodiscard]] Result make_directory(Host& host, const Call& call, const MakeDirectory& args,
                                    DirectoryQuota& quota);
// "read_dir" -> [{name, isDirectory, isFile, isSymlink}], by name; links not followed.
[[nodiscard]] Result read_directory(Host& host, const Call& call, const PathArgs& args);
// "exists" -> bool; a link counts as existing, whatever it points to.
[[nodiscard]] Result path_exists(Host& host, const Call& call, const PathArgs& args);

// "read_file" -> the bytes.
[[nodiscard]] Result read_file(Host& host, const Call& call, const PathArgs& args);
// "read_text_file" -> the contents as a string; not UTF-8 is an error.
[[nodiscard]] Result read_text_file(Host& host, const Call& call, const PathArgs& args);

// "read_text_file_lines" -> the resource id of a line reader.
[[nodiscard]] Result open_lines(Host& host, const Call& call, const PathArgs& args);
// "read_text_file_lines_next" -> {"line": string, "done": false} per line, then
// {"line": null, "done": true}, at which point the reader is closed and its id forgotten.
[[nodiscard]] Result next_line(Host& host, const Call& call, const NextLine& args);

}  // namespace windhover::fs
