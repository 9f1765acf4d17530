#include "core/unread.hpp"
#include "windhover/error.hpp"

#include <type_traits>
#include <utility>

namespace windhover::bridge {

Unread::Unread(std::string text) : size_(text.size()), source_(std::move(text)) {}

Unread::Unread(Bytes bytes) : size_(bytes.size()), source_(std::move(bytes)) {}

Unread::Unread(std::size_t size, Reader read) : size_(size), source_(std::move(read)) {}

template <class Out>
Expected<Out> Unread::take() {
    if (auto* held = std::get_if<Out>(&source_)) return std::exchange(*held, Out());
    Out out;
    if (auto* read = std::get_if<Reader>(&source_)) {
        if (!*read) return internal_error(std::string("the call's bytes were read already"));
        out.resize(size_);
        auto done = std::exchange(
            *read, Reader())(std::span(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
        if (!done) return std::unexpected(done.error());
        return out;
    }
    // Held as the other kind: a copy.
    std::visit(
        [&](const auto& held) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(held)>, Reader>)
                out.assign(held.begin(), held.end());
        },
        source_);
    return out;
}

Expected<std::string> Unread::text() && {
    return take<std::string>();
}

Expected<Bytes> Unread::bytes() && {
    return take<Bytes>();
}

}  // namespace windhover::bridge
