#include "readable_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "beneath.hpp"
#include "os_error.hpp"
#include "path_check.hpp"

namespace windhover::fs {
namespace {

// Fresh memory faults in a page at a time on first touch, and one fault costs far more than
// filling the page (a 64 MiB read took twice as long as its copies). Asking for the pages in one
// go takes that cost away; where the system cannot, the pages fault in as before.
void populate(void* data, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

template <class Buffer>
std::expected<Buffer, std::string> read_whole(const ReadableFile& file, std::uint64_t limit) {
    struct stat status {};
    if (::fstat(file.file.get(), &status) != 0)
        return std::unexpected(os_failure("read", file.shown, errno));
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > limit) return std::unexpected(too_large(file.shown, limit));

    // Read straight into the buffer that is handed on, so a large file is never copied. One
    // byte past the size tells whether the file grew meanwhile; then the buffer grows, never
    // past one byte more than the limit.
    Buffer buffer;
    buffer.reserve(static_cast<std::size_t>(size) + 1);
    populate(buffer.data(), buffer.capacity());
    buffer.resize(static_cast<std::size_t>(size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max<std::size_t>(filled * 2, 64 * 1024), limit + 1)));
        const ssize_t got = ::read(file.file.get(), buffer.data() + filled, buffer.size() - filled);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
            if (filled > limit) return std::unexpected(too_large(file.shown, limit));
        } else if (got == 0) {
            buffer.resize(filled);
            return buffer;
        } else if (errno != EINTR) {
            return std::unexpected(os_failure("read", file.shown, errno));
        }
    }
}

}  // namespace

std::expected<ReadableFile, std::string> open_readable(const Host& host, const Call& call) {
    auto target = target_of(host, call);
    if (!target) return std::unexpected(std::move(target.error()));
    const auto fail = [&](int error) {
        return std::unexpected(os_failure("read", target->shown, error));
    };
    auto base = open_base(target->where.base);
    if (!base) return fail(base.error());
    // Non-blocking only so that opening a pipe does not wait for a writer; it is refused next.
    auto fd = open_beneath(*base, target->where.relative, O_RDONLY | O_NONBLOCK);
    if (!fd) return fail(fd.error());
    struct stat status {};
    if (::fstat(fd->get(), &status) != 0) return fail(errno);
    if (S_ISDIR(status.st_mode)) return fail(EISDIR);
    if (!S_ISREG(status.st_mode))
        return std::unexpected("failed to read " + target->shown + ": not a regular file");
    if (target->some_denied && status.st_nlink > 1)
        return std::unexpected("failed to read " + target->shown + ": the file has " +
                               std::to_string(status.st_nlink) +
                               " hard links, and another of its names may lie in a denied folder");
    return ReadableFile{std::move(*fd), std::move(target->shown)};
}

std::expected<Bytes, std::string> read_bytes(const ReadableFile& file, std::uint64_t limit) {
    return read_whole<Bytes>(file, limit);
}

std::expected<std::string, std::string> read_text(const ReadableFile& file, std::uint64_t limit) {
    return read_whole<std::string>(file, limit);
}

std::string too_large(std::string_view shown, std::uint64_t limit) {
    return "failed to read " + std::string(shown) + ": larger than the " + std::to_string(limit) +
           " bytes one read takes";
}

}  // namespace windhover::fs
