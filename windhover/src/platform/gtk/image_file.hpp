#pragma once
// Image files to RGBA with gdk-pixbuf. Any thread; an image larger than the shell holds is
// refused before its pixels are decoded, and decoding gives up once `stop` is raised.

#include <cstdint>
#include <expected>
#include <span>
#include <stop_token>
#include <string>

#include "core/image.hpp"
#include "windhover/error.hpp"

namespace windhover::gtk {

[[nodiscard]] Expected<Image> decode_image_file(std::span<const std::uint8_t> bytes,
                                                std::stop_token stop = {});

}  // namespace windhover::gtk
