#pragma once
// The bytes of a command's answer, held in memory the transport chose: a large answer is written
// once, where the transport hands it on, and not copied again on the way to the page.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace windhover {

using Bytes = std::vector<std::uint8_t>;

// Where a buffer's bytes live. The transport that made a storage knows its kind and may send it
// as it stands; bytes in any other storage it copies.
class ByteStorage {
  public:
    virtual ~ByteStorage() = default;
    // All the memory the storage holds; a buffer uses a leading part of it.
    [[nodiscard]] virtual std::span<std::uint8_t> memory() = 0;
};

class ByteBuffer {
  public:
    ByteBuffer() = default;
    // Takes the bytes over, with no copy: any command's bytes can be answered as a buffer.
    ByteBuffer(Bytes bytes);  // NOLINT(google-explicit-constructor)
    // Uses all of `storage`'s memory until shrunk.
    explicit ByteBuffer(std::unique_ptr<ByteStorage> storage);

    [[nodiscard]] std::span<std::uint8_t> data() { return storage_memory().first(size_); }
    [[nodiscard]] std::span<const std::uint8_t> data() const {
        return storage_memory().first(size_);
    }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }

    // Keeps only the first `size` bytes; a buffer never grows.
    void shrink(std::size_t size);

    // For the transport that made the storage.
    [[nodiscard]] ByteStorage* storage() const { return storage_.get(); }

  private:
    [[nodiscard]] std::span<std::uint8_t> storage_memory() const {
        return storage_ ? storage_->memory() : std::span<std::uint8_t>{};
    }

    std::unique_ptr<ByteStorage> storage_;
    std::size_t size_ = 0;
};

}  // namespace windhover
