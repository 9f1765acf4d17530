#include "files/line_reader.hpp"
#include "windhover/error.hpp"

#include <array>
#include <system_error>

#include "files/readable_file.hpp"
#include "files/utf8.hpp"
#include "platform/file_system.hpp"

namespace windhover::files {

FileLineReader::FileLineReader(File file, std::string shown_path, std::size_t max_line)
    : file_(std::move(file)), shown_path_(std::move(shown_path)), max_line_(max_line) {}

Expected<void> FileLineReader::fill() {
    // Drop what was handed out already so the buffer does not grow with the file.
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
    std::array<char, line_read_bytes> chunk{};
    const auto got = read_some(file_, chunk.data(), chunk.size());
    if (!got)
        return platform_error("failed to read " + shown_path_ + ": " +
                              std::generic_category().message(got.error()));
    if (*got == 0)
        end_of_file_ = true;
    else
        buffer_.append(chunk.data(), *got);
    return {};
}

Expected<std::optional<std::string>> FileLineReader::next() {
    std::scoped_lock lock(mutex_);
    const auto too_long = [&] {
        return over_limit("failed to read " + shown_path_ + ": line " +
                          std::to_string(line_number_ + 1) + " is longer than the " +
                          std::to_string(max_line_) + " bytes one read takes");
    };
    std::size_t end = std::string::npos;
    while ((end = buffer_.find('\n', scanned_)) == std::string::npos && !end_of_file_) {
        scanned_ = buffer_.size();
        if (buffer_.size() - start_ > max_line_) return too_long();
        if (auto filled = fill(); !filled) return std::unexpected(std::move(filled.error()));
    }
    if (end == std::string::npos && start_ == buffer_.size()) return std::nullopt;

    const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
    if (stop - start_ > max_line_) return too_long();
    std::string line = buffer_.substr(start_, stop - start_);
    start_ = end == std::string::npos ? stop : stop + 1;
    scanned_ = start_;
    if (line.ends_with('\r')) line.pop_back();
    ++line_number_;
    if (!valid_utf8(line))
        return bad_argument("failed to read " + shown_path_ + ": line " +
                            std::to_string(line_number_) + " is not valid UTF-8");
    return line;
}

Expected<std::shared_ptr<LineReader>> open_lines(const ScopedPath& path) {
    auto file = open_readable(path);
    if (!file) return std::unexpected(file.error());
    std::shared_ptr<LineReader> reader =
        std::make_shared<FileLineReader>(std::move(file->file), file->shown, line_limit);
    return reader;
}

}  // namespace windhover::files
