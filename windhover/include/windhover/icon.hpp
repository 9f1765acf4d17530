#pragma once
// A window icon as the shell hands it to the platform: RGBA, 4 bytes a pixel, rows top to bottom.

#include <cstdint>
#include <vector>

namespace windhover {

struct Icon {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

}  // namespace windhover
