#include "files/readable_file.hpp"
#include "windhover/error.hpp"

#include <algorithm>
#include <cerrno>
#include <span>

#include "files/kernel_filled_storage.hpp"
#include "files/os_error.hpp"
#include "files/path_check.hpp"
#include "files/utf8.hpp"
#include "platform/file_system.hpp"

namespace windhover::files {
namespace {

// One read at most, so a read whose page has gone stops within one piece.
constexpr std::size_t piece_bytes = 1024 * 1024;

// Reads until `into` is full or the file ends; how much was read. Gives up once `stop` is raised.
Expected<std::size_t> fill(const ReadableFile& file, std::span<char> into, std::stop_token stop) {
    std::size_t filled = 0;
    while (filled < into.size()) {
        if (stop.stop_requested())
            return refused("failed to read " + file.shown + ": the page that asked has gone");
        const auto got =
            read_some(file.file, into.data() + filled, std::min(into.size() - filled, piece_bytes));
        if (!got) return std::unexpected(os_failure("read", file.shown, got.error()));
        if (*got == 0) break;
        filled += *got;
    }
    return filled;
}

// The size the file claims, refused above the limit before a byte is read.
Expected<std::size_t> size_within(const ReadableFile& file, std::uint64_t limit) {
    const auto status = status_of(file.file);
    if (!status) return std::unexpected(os_failure("read", file.shown, status.error()));
    if (status->size > limit) return std::unexpected(too_large(file.shown, limit));
    return static_cast<std::size_t>(status->size);
}

// Reads on into `buffer`, whose first `filled` bytes hold what was read so far, growing it while
// the file grows: a file that is being written to may outgrow its size, but never past one byte
// more than the limit.
template <class Buffer>
Expected<void> read_on(const ReadableFile& file, Buffer& buffer, std::size_t filled,
                       std::uint64_t limit, std::stop_token stop) {
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max<std::size_t>(filled * 2, 64 * 1024), limit + 1)));
        auto got = fill(
            file, std::span(reinterpret_cast<char*>(buffer.data()), buffer.size()).subspan(filled),
            stop);
        if (!got) return std::unexpected(std::move(got.error()));
        filled += *got;
        if (filled > limit) return std::unexpected(too_large(file.shown, limit));
        if (filled < buffer.size()) {
            buffer.resize(filled);
            return {};
        }
    }
}

}  // namespace

Expected<ReadableFile> open_readable(const ScopedPath& path) {
    const auto fail = [&](int error) {
        return std::unexpected(os_failure("read", path.shown(), error));
    };
    auto base = open_base(path.base());
    if (!base) return fail(base.error());
    auto file = open_below(*base, path.relative(), Access::read);
    if (!file) return fail(file.error());
    const auto status = status_of(*file);
    if (!status) return fail(status.error());
    if (status->kind.directory) return fail(EISDIR);
    if (!status->kind.file)
        return bad_argument("failed to read " + path.shown() + ": not a regular file");
    if (some_denied(path.scopes()) && status->links > 1)
        return refused("failed to read " + path.shown() + ": the file has " +
                       std::to_string(status->links) +
                       " hard links, and another of its names may lie in a denied folder");
    return ReadableFile{std::move(*file), path.shown()};
}

// Read straight into memory that is handed on, so a large file is never copied in the shell: by
// the kernel where that memory is a file, read into it otherwise. The memory is the file's size
// exactly, since a transport may hand all of it to the page; one byte read past it tells whether
// the file grew meanwhile.
Expected<ByteBuffer> read_bytes(Host& host, const ReadableFile& file, std::uint64_t limit,
                                std::stop_token stop) {
    const auto size = size_within(file, limit);
    if (!size) return std::unexpected(size.error());
    auto buffer = host.byte_buffer(*size);
    auto* kernel_filled = dynamic_cast<KernelFilledStorage*>(buffer.storage());
    std::size_t filled = kernel_filled ? kernel_filled->take_from(file.file.native(), *size) : 0;
    if (filled < *size) {
        const auto rest = buffer.data().subspan(filled);
        prepare_buffer(rest.data(), rest.size());
        auto more = fill(file, std::span(reinterpret_cast<char*>(rest.data()), rest.size()), stop);
        if (!more) return std::unexpected(std::move(more.error()));
        filled += *more;
    }
    if (filled < *size) {
        buffer.shrink(filled);
        return buffer;
    }
    char past = 0;
    auto more = fill(file, std::span(&past, 1), stop);
    if (!more) return std::unexpected(std::move(more.error()));
    if (*more == 0) return buffer;
    // It grew while being read, as a file still being written does: the rest goes into a heap
    // buffer that grows with it, at the cost of one copy.
    const auto memory = buffer.data();
    Bytes grown(memory.begin(), memory.end());
    grown.push_back(static_cast<std::uint8_t>(past));
    buffer = ByteBuffer();
    if (auto read = read_on(file, grown, grown.size(), limit, stop); !read)
        return std::unexpected(std::move(read.error()));
    return ByteBuffer(std::move(grown));
}

Expected<std::string> read_text(const ReadableFile& file, std::uint64_t limit,
                                std::stop_token stop) {
    const auto size = size_within(file, limit);
    if (!size) return std::unexpected(size.error());
    std::string text;
    text.reserve(*size + 1);
    prepare_buffer(text.data(), text.capacity());
    text.resize(*size + 1);
    if (auto read = read_on(file, text, 0, limit, stop); !read)
        return std::unexpected(std::move(read.error()));
    return text;
}

Expected<ByteBuffer> read_file(Host& host, const ScopedPath& path, std::stop_token stop) {
    auto file = open_readable(path);
    if (!file) return std::unexpected(std::move(file.error()));
    return read_bytes(host, *file, read_limit, stop);
}

Expected<std::string> read_text_file(const ScopedPath& path, std::stop_token stop) {
    auto file = open_readable(path);
    if (!file) return std::unexpected(std::move(file.error()));
    auto text = read_text(*file, read_limit, stop);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!valid_utf8(*text))
        return bad_argument("failed to read " + file->shown + ": not valid UTF-8 text");
    return text;
}

Error too_large(std::string_view shown, std::uint64_t limit) {
    return {ErrorKind::limit, "failed to read " + std::string(shown) + ": larger than the " +
                                  std::to_string(limit) + " bytes one read takes"};
}

}  // namespace windhover::files
