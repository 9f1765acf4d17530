#pragma once
// Image files decoded by the platform to RGBA: PNG, JPEG and whatever else its decoders read.
// Any thread; an image larger than the shell holds is refused before its pixels are decoded.
// Decoding gives up between its steps once `stop` is raised (the page that asked has gone),
// answering `image_decoding_stopped`.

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
