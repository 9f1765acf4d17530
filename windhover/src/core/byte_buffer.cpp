#include "windhover/byte_buffer.hpp"

#include <algorithm>

namespace windhover {
namespace {

class HeapStorage final : public ByteStorage {
  public:
    explicit HeapStorage(Bytes bytes) : bytes_(std::move(bytes)) {}
    std::span<std::uint8_t> memory() override { return bytes_; }

  private:
    Bytes bytes_;
};

}  // namespace

ByteBuffer::ByteBuffer(Bytes bytes)
    : storage_(std::make_unique<HeapStorage>(std::move(bytes))), size_(storage_->memory().size()) {}

ByteBuffer::ByteBuffer(std::unique_ptr<ByteStorage> storage)
    : storage_(std::move(storage)), size_(storage_ ? storage_->memory().size() : 0) {}

void ByteBuffer::shrink(std::size_t size) {
    size_ = std::min(size_, size);
}

}  // namespace windhover
