#pragma once
// Image files to RGBA with gdk-pixbuf. Any thread; only the formats of `image_formats`, each
// through its own loader, and an image larger than the shell holds is refused from its header
// before any pixel is decoded. Decoding gives up once `stop` is raised or `deadline` has passed.

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <stop_token>
#include <string>

#include "core/image.hpp"
#include "windhover/error.hpp"

namespace windhover::gtk {

[[nodiscard]] Expected<Image> decode_image_file(
    std::span<const std::uint8_t> bytes, std::stop_token stop = {},
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                     image_decode_time_limit);

}  // namespace windhover::gtk
