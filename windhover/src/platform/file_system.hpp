#pragma once
// The file system as the scoped file access uses it. Every open starts from a directory the
// scope names and reaches only what lies below it, through no link of any kind, however the
// tree changes after the path check. Each system has its own form in its platform folder
// (platform/<target>/files/file_system.cpp), which also closes a File (File::close,
// files/file.hpp); errors are errno values on both, so the texts page script sees are the same
// everywhere.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <windhover/scoped_files.hpp>

#include "files/file.hpp"
#include "files/path_style.hpp"

namespace windhover::files {

// How this system spells paths.
extern const PathStyle system_path_style;

struct FileStatus {
    EntryKind kind;
    std::uint64_t size = 0;
    std::uint64_t links = 1;  // the names the file has
};

// What an open below the base is for: reading a file's bytes, listing a directory, or only
// learning that something is there (a link counts, and is not followed).
enum class Access { read, list, probe };

// The base directory itself, as the system names it; links in it are the system's own and are
// followed.
[[nodiscard]] std::expected<File, int> open_base(const std::string& directory);

// Opens `relative` ("" for the base, else "a/b", no "." or ".." parts) below `base`. A link
// anywhere below the base fails with ELOOP.
[[nodiscard]] std::expected<File, int> open_below(const File& base, std::string_view relative,
                                                  Access access);

// Creates `relative` below `base` one component at a time, each step from the directory the
// step before opened. With `recursive`, missing parents are made too and an existing
// directory is no error.
[[nodiscard]] std::expected<void, int> make_directory_beneath(const File& base,
                                                              std::string_view relative,
                                                              bool recursive);

[[nodiscard]] std::expected<FileStatus, int> status_of(const File& file);

// Up to `size` bytes into `into`; 0 at the end of the file.
[[nodiscard]] std::expected<std::size_t, int> read_some(const File& file, char* into,
                                                        std::size_t size);

// Makes the memory a whole-file read is about to fill resident in one go: a page at a time, a
// large read spends more of its time in page faults than in copying.
void prepare_buffer(void* data, std::size_t size);

// The directory's entries other than "." and "..", in no particular order.
[[nodiscard]] std::expected<std::vector<DirectoryEntry>, int> list_directory(File directory);

}  // namespace windhover::files
