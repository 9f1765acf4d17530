#pragma once
// Image files to RGBA with the Windows Imaging Component: the formats of `image_formats`, each
// through the system's codec of that format. Any thread; the size is checked from the file's
// header before any codec starts, and again from what the codec reads.

#include "platform/image_decoder.hpp"
#include "windhover/error.hpp"

namespace windhover::win32 {

class WicImageDecoder final : public ImageDecoder {
  public:
    [[nodiscard]] Expected<Image> decode(std::span<const std::uint8_t> bytes,
                                         std::stop_token stop) const override;
};

}  // namespace windhover::win32
