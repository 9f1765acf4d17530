#pragma once
// The line reader over an open file.

#include <cstddef>
#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include <windhover/scoped_files.hpp>

#include "files/file.hpp"
#include "windhover/error.hpp"

namespace windhover::files {

class FileLineReader final : public LineReader {
  public:
    // `shown_path` is the path as page script gave it, for error texts. A line longer than
    // `max_line` bytes is an error rather than a buffer that grows with the file.
    FileLineReader(File file, std::string shown_path, std::size_t max_line);

    [[nodiscard]] Expected<std::optional<std::string>> next() override;

  private:
    [[nodiscard]] Expected<void> fill();

    std::mutex mutex_;
    File file_;
    std::string shown_path_;
    std::size_t max_line_;
    std::string buffer_;
    std::size_t start_ = 0;    // where the next line begins in buffer_
    std::size_t scanned_ = 0;  // buffer_ before this holds no line feed past start_
    std::size_t line_number_ = 0;
    bool end_of_file_ = false;
};

}  // namespace windhover::files
