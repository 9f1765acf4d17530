#pragma once
// Image files decoded by the platform to RGBA: PNG, JPEG and whatever else its decoders read.
// Any thread; an image larger than the shell holds is refused before its pixels are decoded.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "core/image.hpp"

namespace windhover {

[[nodiscard]] std::expected<Image, std::string> decode_image_file(
    std::span<const std::uint8_t> bytes);

}  // namespace windhover
