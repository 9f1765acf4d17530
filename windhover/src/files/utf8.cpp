#include "files/utf8.hpp"

#include <cstdint>

namespace windhover::files {
namespace {

// Length of the well-formed sequence at the start of `bytes`, or 0 when it is ill-formed.
// The second byte's range depends on the first (Unicode, table 3-7).
std::size_t sequence_length(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;

    struct Form {
        std::uint8_t lead_low, lead_high, second_low, second_high;
        std::size_t length;
    };
    static constexpr Form forms[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    for (const Form& form : forms) {
        if (lead < form.lead_low || lead > form.lead_high) continue;
        if (bytes.size() < form.length) return 0;
        if (byte(1) < form.second_low || byte(1) > form.second_high) return 0;
        for (std::size_t i = 2; i < form.length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
        return form.length;
    }
    return 0;
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = sequence_length(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

}  // namespace windhover::files
