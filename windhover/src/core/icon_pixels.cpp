#include "core/icon_pixels.hpp"

#include <algorithm>
#include <utility>

namespace windhover {
namespace {

constexpr int fallback_icon_size = 32;
constexpr std::size_t bytes_per_pixel = 4;
constexpr std::size_t alpha_byte = 3;

std::uint32_t size_from_metric(int metric) {
    return static_cast<std::uint32_t>(metric < 1 ? fallback_icon_size : metric);
}

}  // namespace

IconSize icon_size_from_metrics(int metric_width, int metric_height) {
    return {size_from_metric(metric_width), size_from_metric(metric_height)};
}

bool read_every_line(int lines_read, std::uint32_t height) {
    return lines_read > 0 && static_cast<std::uint32_t>(lines_read) == height;
}

bool lacks_alpha(std::span<const std::uint8_t> bgra) {
    for (std::size_t i = alpha_byte; i < bgra.size(); i += bytes_per_pixel)
        if (bgra[i] != 0) return false;
    return true;
}

void apply_mask_alpha(std::span<std::uint8_t> bgra, std::span<const std::uint8_t> mask_bgra) {
    const std::size_t pixels = std::min(bgra.size(), mask_bgra.size()) / bytes_per_pixel;
    for (std::size_t p = 0; p < pixels; ++p) {
        const bool opaque = mask_bgra[p * bytes_per_pixel] == 0;
        bgra[p * bytes_per_pixel + alpha_byte] = opaque ? 255 : 0;
    }
}

void bgra_to_rgba(std::span<std::uint8_t> pixels) {
    for (std::size_t i = 0; i + bytes_per_pixel <= pixels.size(); i += bytes_per_pixel)
        std::swap(pixels[i], pixels[i + 2]);
}

}  // namespace windhover
