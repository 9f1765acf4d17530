#include "readable_file.hpp"

#include <algorithm>
#include <cerrno>

#include "file_access.hpp"
#include "os_error.hpp"
#include "path_check.hpp"

namespace windhover::fs {
namespace {

template <class Buffer>
std::expected<Buffer, std::string> read_whole(const ReadableFile& file, std::uint64_t limit) {
    const auto status = status_of(file.file);
    if (!status) return std::unexpected(os_failure("read", file.shown, status.error()));
    const std::uint64_t size = status->size;
    if (size > limit) return std::unexpected(too_large(file.shown, limit));

    // Read straight into the buffer that is handed on, so a large file is never copied. One
    // byte past the size tells whether the file grew meanwhile; then the buffer grows, never
    // past one byte more than the limit.
    Buffer buffer;
    buffer.reserve(static_cast<std::size_t>(size) + 1);
    prepare_buffer(buffer.data(), buffer.capacity());
    buffer.resize(static_cast<std::size_t>(size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max<std::size_t>(filled * 2, 64 * 1024), limit + 1)));
        const auto got = read_some(file.file, reinterpret_cast<char*>(buffer.data()) + filled,
                                   buffer.size() - filled);
        if (!got) return std::unexpected(os_failure("read", file.shown, got.error()));
        if (*got == 0) {
            buffer.resize(filled);
            return buffer;
        }
        filled += *got;
        if (filled > limit) return std::unexpected(too_large(file.shown, limit));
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
    auto file = open_below(*base, target->where.relative, Access::read);
    if (!file) return fail(file.error());
    const auto status = status_of(*file);
    if (!status) return fail(status.error());
    if (status->kind.directory) return fail(EISDIR);
    if (!status->kind.file)
        return std::unexpected("failed to read " + target->shown + ": not a regular file");
    if (target->some_denied && status->links > 1)
        return std::unexpected("failed to read " + target->shown + ": the file has " +
                               std::to_string(status->links) +
                               " hard links, and another of its names may lie in a denied folder");
    return ReadableFile{std::move(*file), std::move(target->shown)};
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
