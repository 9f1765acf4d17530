#include "core/image.hpp"
#include "windhover/error.hpp"

namespace windhover {

Expected<void> check_image_size(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0)
        return bad_argument(std::string("an image needs a width and a height above 0"));
    if (width > max_image_pixels || height > max_image_pixels || width * height > max_image_pixels)
        return over_limit("an image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is larger than the " + std::to_string(max_image_pixels) +
                          " pixels the shell holds");
    return {};
}

Expected<Image> make_image(std::vector<std::uint8_t> rgba, std::uint64_t width,
                           std::uint64_t height) {
    if (auto fits = check_image_size(width, height); !fits) return std::unexpected(fits.error());
    const auto expected = width * height * 4;
    if (rgba.size() != expected)
        return bad_argument("an RGBA image of " + std::to_string(width) + " x " +
                            std::to_string(height) + " needs " + std::to_string(expected) +
                            " bytes, the body holds " + std::to_string(rgba.size()));
    return Image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                 std::move(rgba)};
}

}  // namespace windhover
