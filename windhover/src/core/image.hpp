#pragma once
// A decoded image as page script and the menus use it: RGBA, 4 bytes a pixel, rows top to
// bottom, packed.

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "windhover/error.hpp"

namespace windhover {

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// Large enough for any photograph or screen; a page cannot make the shell hold gigabytes.
inline constexpr std::uint64_t max_image_pixels = std::uint64_t{1} << 26;

// A decoder's answer when the page that asked has gone before the pixels were all decoded.
inline constexpr std::string_view image_decoding_stopped =
    "cannot decode the image: the page that asked for it has gone";

// The longest a decoder works on one file before it gives up. The accepted formats decode in
// time that grows with their pixels, which the size limit bounds: a second or two for the
// largest, so only a file built to stall a worker reaches it.
inline constexpr std::chrono::seconds image_decode_time_limit{30};
inline constexpr std::string_view image_decoding_too_long =
    "cannot decode the image: it takes longer than 30 s";

// An image of `width` x `height` over `rgba`, or why not.
[[nodiscard]] Expected<Image> make_image(std::vector<std::uint8_t> rgba, std::uint64_t width,
                                         std::uint64_t height);
// Whether a decoder may go on with an image of that size.
[[nodiscard]] Expected<void> check_image_size(std::uint64_t width, std::uint64_t height);

}  // namespace windhover
