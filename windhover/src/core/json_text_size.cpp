#include "core/json_text_size.hpp"

#include <array>
#include <cstdint>

#include "files/utf8.hpp"

namespace windhover {
namespace {

// The bytes each byte of well-formed text takes once written.
constexpr std::array<std::uint8_t, 256> written = [] {
    std::array<std::uint8_t, 256> sizes{};
    sizes.fill(1);
    for (std::size_t byte = 0; byte < 0x20; ++byte) sizes[byte] = 6;
    for (const char escaped : {'"', '\\', '\b', '\f', '\n', '\r', '\t'})
        sizes[static_cast<unsigned char>(escaped)] = 2;
    return sizes;
}();

}  // namespace

std::size_t json_string_size(std::string_view text) {
    std::size_t size = 2;
    bool beyond_ascii = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        size += written[byte];
        beyond_ascii |= byte >= 0x80;
    }
    if (!beyond_ascii || files::valid_utf8(text)) return size;
    std::size_t high = 0;
    for (const char c : text) high += static_cast<unsigned char>(c) >= 0x80;
    return size + 2 * high;
}

}  // namespace windhover
