// RGBA images as page script hands them over: the size must match the bytes and stay within
// what the shell holds.
#include <gtest/gtest.h>

#include "core/image.hpp"

namespace windhover {
namespace {

TEST(Image, RgbaBytesMustMatchTheSize) {
    const auto image = make_image(std::vector<std::uint8_t>(2 * 3 * 4, 7), 2, 3);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 3u);
    EXPECT_EQ(image->rgba.size(), 24u);

    const struct {
        std::size_t bytes;
        std::uint64_t width, height;
    } bad[] = {{23, 2, 3}, {25, 2, 3},       {0, 0, 0},
               {0, 0, 5},  {4, 1u << 27, 1}, {4, 1u << 16, 1u << 16}};
    for (const auto& [bytes, width, height] : bad)
        EXPECT_FALSE(make_image(std::vector<std::uint8_t>(bytes), width, height))
            << width << "x" << height;
    EXPECT_TRUE(check_image_size(8192, 8192));
    EXPECT_FALSE(check_image_size(8193, 8192));
}

}  // namespace
}  // namespace windhover
