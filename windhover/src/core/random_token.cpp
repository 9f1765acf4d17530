#include "core/random_token.hpp"
#include "windhover/error.hpp"

#include <array>

#include "platform/system.hpp"

namespace windhover {

Expected<std::string> random_token() {
    std::array<unsigned char, 32> bytes{};
    if (auto filled = system_random_bytes(bytes); !filled) return std::unexpected(filled.error());
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    token.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        token.push_back(digits[b >> 4]);
        token.push_back(digits[b & 0xF]);
    }
    return token;
}

bool tokens_equal(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace windhover
