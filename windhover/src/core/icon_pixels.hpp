#pragma once
// The pixel work of turning the application's icon resource into a window icon, kept apart
// from the system calls that fetch the bitmaps so it can be checked anywhere. Pixels arrive as
// the system reads them: 32-bit BGRA, rows from top to bottom.

#include <cstdint>
#include <span>

namespace windhover {

struct IconSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size to ask for, from the system's large-icon metrics; a metric below 1 counts as 32.
[[nodiscard]] IconSize icon_size_from_metrics(int metric_width, int metric_height);

// Whether a bitmap read returned every line of the image (a failed read reports 0 or less).
[[nodiscard]] bool read_every_line(int lines_read, std::uint32_t height);

// An image whose alpha bytes are all 0 carries no alpha channel; its mask gives the
// transparency instead.
[[nodiscard]] bool lacks_alpha(std::span<const std::uint8_t> bgra);

// Alpha from the mask, up to the smaller of the two pixel counts: 255 where the mask pixel's
// first byte is 0 (black: opaque), 0 elsewhere.
void apply_mask_alpha(std::span<std::uint8_t> bgra, std::span<const std::uint8_t> mask_bgra);

// Swaps the first and third byte of every pixel, in place.
void bgra_to_rgba(std::span<std::uint8_t> pixels);

}  // namespace windhover
