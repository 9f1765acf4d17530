#pragma once
// An owned Windows file handle: closed exactly once, movable, never copied. Held as a plain
// pointer so that code above the system layer never sees the Windows headers.

#include <utility>

namespace windhover::fs {

class File {
  public:
    File() = default;
    explicit File(void* handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { reset(); }

    [[nodiscard]] void* get() const { return handle_; }
    [[nodiscard]] bool valid() const { return handle_ != nullptr; }

  private:
    void reset() noexcept;  // win32/file_access.cpp

    void* handle_ = nullptr;
};

}  // namespace windhover::fs
