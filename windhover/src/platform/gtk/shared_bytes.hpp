#pragma once
// Bytes handed between the shell and its web process as a file descriptor: a sealed memory file
// that neither side can change once it is sent, mapped read-only by the side that receives it.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>

namespace windhover::gtk {

// An owned descriptor; closed when it goes.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_ = -1;
};

// A sealed memory file holding a copy of `bytes`.
[[nodiscard]] std::expected<Descriptor, std::string> sealed_copy(
    std::span<const std::uint8_t> bytes);

// A read-only view of a received descriptor's whole contents; refused past `limit` bytes.
class MappedBytes {
  public:
    [[nodiscard]] static std::expected<MappedBytes, std::string> map(int fd, std::size_t limit);
    MappedBytes(MappedBytes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    MappedBytes& operator=(MappedBytes&&) = delete;
    MappedBytes(const MappedBytes&) = delete;
    ~MappedBytes();
    [[nodiscard]] std::span<const std::uint8_t> bytes() const {
        return {static_cast<const std::uint8_t*>(data_), size_};
    }

  private:
    MappedBytes(void* data, std::size_t size) : data_(data), size_(size) {}
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace windhover::gtk
