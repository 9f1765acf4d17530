#pragma once
// The shell's scoped file access: files and folders below the directories a call's scopes name,
// for the services that touch the disk on page script's behalf.
//
// A call's path argument is made absolute, normalised and held to the scopes of the grants that
// let the call through and to the "fs" service scope; a deny entry wins. Every open then starts
// from the directory the scope names and reaches only what lies below it, through no link of
// any kind, however the tree changes after the check. Errors are the texts page script sees:
// "forbidden path: <path>", "failed to <action> <path>: <reason>", with the path as page script
// wrote it and the same reasons on every system.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "windhover/authority.hpp"
#include "windhover/base_directory.hpp"
#include "windhover/byte_buffer.hpp"
#include "windhover/error.hpp"

namespace windhover {

class Host;
struct Call;

}  // namespace windhover

namespace windhover::files {

// The most a whole-file read hands page script at once. The bytes are held in the shell and
// again in the page (text escaped once more for the bridge), so the limit is what a desktop
// holds twice without strain and the page receives in about a second over the bridge; well
// below the largest ArrayBuffer the web engine takes. Larger text is read a line at a time.
inline constexpr std::uint64_t read_limit = std::uint64_t{256} << 20;

// The longest line a line reader hands out. A reader keeps its line in memory between calls
// and a page may hold many readers at once (up to its resource cap), so this is what keeps
// all of them together within a bounded, modest amount of memory.
inline constexpr std::size_t line_limit = std::size_t{1} << 20;
// How much a line reader reads from its file at once.
inline constexpr std::size_t line_read_bytes = 64 * 1024;

// A call's path argument that passed the scope check, and where it is opened from.
class ScopedPath {
  public:
    // The path as page script wrote it, for messages.
    [[nodiscard]] const std::string& shown() const { return shown_; }
    // The directory the deciding allow entry names (normal and absolute, '/' between parts,
    // a Windows drive as "/C:"), and the path below it: "" for that directory itself.
    [[nodiscard]] const std::string& base() const { return base_; }
    [[nodiscard]] const std::string& relative() const { return relative_; }
    // The scopes the path was held to: the grants' command scopes, then the service scope.
    [[nodiscard]] std::span<const Scope* const> scopes() const { return scopes_; }

  private:
    ScopedPath(std::string shown, std::string base, std::string relative,
               std::vector<const Scope*> scopes)
        : shown_(std::move(shown)),
          base_(std::move(base)),
          relative_(std::move(relative)),
          scopes_(std::move(scopes)) {}
    friend Expected<ScopedPath> resolve_path(const Host& host, const Call& call,
                                             std::string_view path);

    std::string shown_;
    std::string base_;
    std::string relative_;
    std::vector<const Scope*> scopes_;
};

// Holds `path`, as the call gave it, to the call's scopes: "forbidden path: <path>", or why its
// base directory is not known here.
[[nodiscard]] Expected<ScopedPath> resolve_path(const Host& host, const Call& call,
                                                std::string_view path);

// The whole file, read straight into a buffer from `Host::byte_buffer`, so a large file is
// never copied in the shell. Only a regular file: a pipe or device would hold a worker thread
// for as long as it pleases. Where the scopes deny some folders, only a file with a single name
// (one hard link): another program may have given a denied file a second name inside the
// allowed folders. A file above `read_limit` is refused before a byte is read, and one that
// grows past it while being read is refused too. The read gives up once `stop` is raised: pass
// the call's, so a read for a page that has gone ends.
[[nodiscard]] Expected<ByteBuffer> read_file(Host& host, const ScopedPath& path,
                                             std::stop_token stop = {});

// The whole file as text, on the same terms; text that is not UTF-8 is an error.
[[nodiscard]] Expected<std::string> read_text_file(const ScopedPath& path,
                                                   std::stop_token stop = {});

struct EntryKind {
    bool directory = false;
    bool file = false;
    bool symlink = false;  // a link of any kind, never followed
};

struct DirectoryEntry {
    std::string name;  // UTF-8: an entry whose name is not is left out of the listing
    EntryKind kind;
};

// The folder's entries other than "." and "..", by name; links are listed, not followed.
[[nodiscard]] Expected<std::vector<DirectoryEntry>> read_directory(const ScopedPath& path);

// Makes the folder, one part at a time, each from the folder the part before opened. With
// `recursive`, missing parents are made too and an existing folder is no error. The scope's own
// directory may not exist yet (a first run): it is made from its system path, which page script
// has no say in, and only when the scope lets that directory itself through.
[[nodiscard]] Expected<void> make_directory(const Host& host, const ScopedPath& path,
                                            bool recursive);

// How many folders `make_directory` would create for `path` now: the missing part of it, from
// the deepest of its folders that is there (the scope's own directory included).
[[nodiscard]] std::size_t missing_directories(const ScopedPath& path);

// Whether anything is there; a link counts, whatever it points to.
[[nodiscard]] Expected<bool> exists(const ScopedPath& path);

// A text file handed out a line at a time, so a large file never has to travel whole: a
// service keeps it in the resource table between calls.
class LineReader {
  public:
    virtual ~LineReader() = default;
    // The next line without its "\n" or "\r\n", or nothing once the file is used up. A line
    // that is not UTF-8 or longer than `line_limit` is an error. Calls may come from several
    // worker threads; they are served one at a time.
    [[nodiscard]] virtual Expected<std::optional<std::string>> next() = 0;
};

// A reader of the file, which must be a regular file as for `read_file`.
[[nodiscard]] Expected<std::shared_ptr<LineReader>> open_lines(const ScopedPath& path);

// For tools that judge paths without a running shell, such as an audit of the capability set:
// where a base directory lives, and how the scopes of a call's grants judge a path, with the
// entry that decided. It is the very decision `resolve_path` makes.
using DirectoryLookup = std::function<Expected<std::filesystem::path>(BaseDirectory)>;

struct PathJudgement {
    struct Entry {
        bool deny = false;
        std::size_t index = 0;                    // into its list
        const nlohmann::json* written = nullptr;  // the entry as its scope holds it
        bool service_scope = false;  // the "fs" service scope, not a grant's command scope
    };
    // The normal absolute path, or why the path is refused as it stands.
    Expected<std::string> absolute;
    // A deny entry that matches (or cannot be read) refuses; otherwise the first allow entry
    // that lets the path through accepts. None: no allow entry matches.
    std::optional<Entry> decided_by{};
    bool allowed = false;
};

[[nodiscard]] PathJudgement judge_path(const Authority& authority,
                                       std::span<const Grant* const> grants,
                                       const DirectoryLookup& lookup, std::string_view given);

}  // namespace windhover::files
