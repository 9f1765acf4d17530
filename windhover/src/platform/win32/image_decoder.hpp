#pragma once
// Image files to RGBA with the Windows Imaging Component: PNG, JPEG, GIF, BMP, ICO, TIFF and
// whatever codecs the system has besides. Any thread; the size is checked from the file's
// header before any pixel is decoded.

#include "platform/image_decoder.hpp"
#include "windhover/error.hpp"

namespace windhover::win32 {

class WicImageDecoder final : public ImageDecoder {
  public:
    [[nodiscard]] Expected<Image> decode(std::span<const std::uint8_t> bytes,
                                         std::stop_token stop) const override;
};

}  // namespace windhover::win32
