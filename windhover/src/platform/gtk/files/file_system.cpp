// The Linux form of the file access: descriptor-relative opens (beneath.cpp), fstat and read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "files/path_spelling.hpp"
#include "files/utf8.hpp"
#include "platform/file_system.hpp"
#include "platform/gtk/files/beneath.hpp"

namespace windhover::files {
namespace {

EntryKind kind_of_mode(mode_t mode) {
    return {S_ISDIR(mode), S_ISREG(mode), S_ISLNK(mode)};
}

EntryKind kind_of(DIR* directory, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return {true, false, false};
        case DT_REG:
            return {false, true, false};
        case DT_LNK:
            return {false, false, true};
        case DT_UNKNOWN:
            break;
        default:
            return {};
    }
    // Some file systems do not say; ask without following a link.
    struct stat status {};
    if (::fstatat(::dirfd(directory), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return kind_of_mode(status.st_mode);
}

struct CloseDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// Reading is non-blocking only so that opening a pipe does not wait for a writer; the reader
// refuses anything but a regular file next.
constexpr std::array<int, 3> access_flags{
    O_RDONLY | O_NONBLOCK,   // read
    O_RDONLY | O_DIRECTORY,  // list
    O_PATH | O_NOFOLLOW,     // probe
};

}  // namespace

const PathStyle system_path_style = PathStyle::posix;

void File::close(Native native) noexcept {
    ::close(static_cast<int>(native));
}

std::expected<File, int> open_below(const File& base, std::string_view relative, Access access) {
    return open_beneath(base, relative, access_flags[static_cast<std::size_t>(access)]);
}

std::expected<FileStatus, int> status_of(const File& file) {
    struct stat status {};
    if (::fstat(descriptor(file), &status) != 0) return std::unexpected(errno);
    return FileStatus{kind_of_mode(status.st_mode), static_cast<std::uint64_t>(status.st_size),
                      static_cast<std::uint64_t>(status.st_nlink)};
}

std::expected<std::size_t, int> read_some(const File& file, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(descriptor(file), into, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::unexpected(errno);
    }
}

void prepare_buffer(void* data, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    // Only advice: where the kernel does not know it, the pages come as they are touched.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

std::expected<std::vector<DirectoryEntry>, int> list_directory(File directory) {
    const std::unique_ptr<DIR, CloseDirectory> stream(::fdopendir(descriptor(directory)));
    if (!stream) return std::unexpected(errno);
    (void)directory.release();  // the stream owns it now

    std::vector<DirectoryEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0) return std::unexpected(errno);
            return entries;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // A name that is not UTF-8 cannot be written in any call page script makes, and any text
        // standing in for it could be another entry's real name: such an entry is not listed.
        if (!valid_utf8(name)) continue;
        entries.push_back({std::string(name), kind_of(stream.get(), *entry)});
    }
}

}  // namespace windhover::files
