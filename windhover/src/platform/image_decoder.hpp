#pragma once
// Image files decoded by the platform to RGBA: the raster formats of `image_formats`, the same on
// every platform. Any thread; an image larger than the shell holds, or a file built to keep a
// decoder busy, is refused from its header before any pixel is decoded. Decoding gives up
// between its steps once `stop` is raised (the page that asked has gone), answering
// `image_decoding_stopped`, and once it has run for `image_decode_time_limit`.

#include <cstdint>
#include <expected>
#include <span>
#include <stop_token>
#include <string>

#include "core/image.hpp"
#include "windhover/error.hpp"

namespace windhover {

class ImageDecoder {
  public:
    virtual ~ImageDecoder() = default;
    [[nodiscard]] virtual Expected<Image> decode(std::span<const std::uint8_t> bytes,
                                                 std::stop_token stop) const = 0;
};

}  // namespace windhover
