#pragma once
// Memory for byte answers that is already the memory file the page's side receives: a command
// reads into it, and at the answer the file is cut to size and sealed, with no copy between.

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "files/kernel_filled_storage.hpp"
#include "platform/gtk/shared_bytes.hpp"
#include "windhover/byte_buffer.hpp"

namespace windhover::gtk {

class AnswerMemory final : public files::KernelFilledStorage {
    struct Made {  // only `make` makes one
        explicit Made() = default;
    };

  public:
    // A memory file of `size` bytes, mapped; its pages are made as they are filled.
    [[nodiscard]] static std::expected<std::unique_ptr<AnswerMemory>, std::string> make(
        std::size_t size);

    AnswerMemory(Made, Descriptor file, void* mapping, std::size_t size)
        : file_(std::move(file)), mapping_(mapping), size_(size) {}
    AnswerMemory(const AnswerMemory&) = delete;
    AnswerMemory& operator=(const AnswerMemory&) = delete;
    ~AnswerMemory() override;

    [[nodiscard]] std::span<std::uint8_t> memory() override;
    // Straight from the file's pages into the memory file's: the one copy a read of a file takes.
    [[nodiscard]] std::size_t take_from(std::intptr_t file, std::size_t size) override;

    // Ends the writing: the file keeps its first `size` bytes and is sealed against any change,
    // so the receiver can trust what it reads. Once only; the memory is gone afterwards.
    [[nodiscard]] std::expected<Descriptor, std::string> seal(std::size_t size);

  private:
    void unmap();

    Descriptor file_;
    void* mapping_ = nullptr;
    std::size_t size_ = 0;
};

// A buffer from answer memory; from the heap when a memory file cannot be had, which only costs
// a copy at the answer.
[[nodiscard]] ByteBuffer answer_buffer(std::size_t size);

// The buffer's bytes as a sealed memory file: its own file when it was made by `answer_buffer`,
// a sealed copy otherwise.
[[nodiscard]] std::expected<Descriptor, std::string> sealed_file(ByteBuffer& buffer);

}  // namespace windhover::gtk
