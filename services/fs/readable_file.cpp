#include "readable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "beneath.hpp"
#include "os_error.hpp"
#include "path_check.hpp"

namespace windhover::fs {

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
    return ReadableFile{std::move(*fd), std::move(target->shown)};
}

std::expected<std::string, std::string> read_to_end(const ReadableFile& file) {
    std::string bytes;
    struct stat status {};
    if (::fstat(file.file.get(), &status) == 0 && status.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.file.get(), chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return bytes;
        } else if (errno != EINTR) {
            return std::unexpected(os_failure("read", file.shown, errno));
        }
    }
}

}  // namespace windhover::fs
