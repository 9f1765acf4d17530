#pragma once
// What a call brought beyond its name (its arguments' text, its body), left where the transport
// received it until the dispatcher lets the call through: its size is known at once, its bytes
// are read only for a call the page may make, and only once they count against the page. A
// transport that has them in memory already hands them over as they are.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include "windhover/byte_buffer.hpp"
#include "windhover/error.hpp"

namespace windhover::bridge {

class Unread {
  public:
    // Fills `destination`, which is exactly the size, with the bytes.
    using Reader = std::move_only_function<Expected<void>(std::span<std::uint8_t>)>;

    Unread() = default;
    Unread(std::string text);  // NOLINT(google-explicit-constructor): in memory already
    Unread(Bytes bytes);       // NOLINT(google-explicit-constructor): in memory already
    Unread(std::size_t size, Reader read);

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }

    // The bytes, read now; once.
    [[nodiscard]] Expected<std::string> text() &&;
    [[nodiscard]] Expected<Bytes> bytes() &&;

  private:
    template <class Out>
    Expected<Out> take();

    std::size_t size_ = 0;
    std::variant<std::string, Bytes, Reader> source_;
};

}  // namespace windhover::bridge
