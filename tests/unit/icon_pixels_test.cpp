// The pixel steps of turning the application's icon resource into the default window icon.

#include "core/icon_pixels.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(IconSize, MetricsBelowOneCountAs32) {
    struct Case {
        int width, height;
        std::uint32_t expected_width, expected_height;
    };
    for (const auto& c : {Case{32, 32, 32, 32}, Case{48, 40, 48, 40}, Case{0, 0, 32, 32},
                          Case{-5, 64, 32, 64}, Case{16, 0, 16, 32}, Case{1, 1, 1, 1}}) {
        const auto size = windhover::icon_size_from_metrics(c.width, c.height);
        EXPECT_EQ(size.width, c.expected_width) << c.width;
        EXPECT_EQ(size.height, c.expected_height) << c.height;
    }
}

TEST(IconLines, OnlyAReadOfEveryLineCounts) {
    EXPECT_TRUE(windhover::read_every_line(32, 32));
    EXPECT_FALSE(windhover::read_every_line(31, 32));
    EXPECT_FALSE(windhover::read_every_line(0, 32));
    EXPECT_FALSE(windhover::read_every_line(-1, 32));
    EXPECT_FALSE(windhover::read_every_line(0, 0));
}

TEST(IconAlpha, AnyNonZeroAlphaMeansTheImageHasItsOwn) {
    EXPECT_TRUE(windhover::lacks_alpha(Bytes{9, 9, 9, 0, 7, 7, 7, 0}));
    EXPECT_FALSE(windhover::lacks_alpha(Bytes{9, 9, 9, 0, 7, 7, 7, 1}));
    // Colour bytes of 0 or 255 say nothing about alpha.
    EXPECT_TRUE(windhover::lacks_alpha(Bytes{255, 255, 255, 0}));
    EXPECT_FALSE(windhover::lacks_alpha(Bytes{0, 0, 0, 255}));
}

TEST(IconAlpha, BlackMaskPixelsBecomeOpaqueTheOthersTransparent) {
    Bytes colour = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    const Bytes mask = {0, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255};
    windhover::apply_mask_alpha(colour, mask);
    EXPECT_EQ(colour, (Bytes{1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 255}));
}

TEST(IconAlpha, MaskShorterOrLongerThanTheImageStopsAtTheSmallerCount) {
    Bytes colour = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    windhover::apply_mask_alpha(colour, Bytes{0, 0, 0, 0});
    EXPECT_EQ(colour, (Bytes{1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 0}));

    Bytes small = {1, 2, 3, 0};
    windhover::apply_mask_alpha(small, Bytes{1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(small, (Bytes{1, 2, 3, 0}));
}

TEST(IconChannels, BgraBecomesRgbaPixelByPixel) {
    Bytes pixels = {10, 20, 30, 40, 50, 60, 70, 80};
    windhover::bgra_to_rgba(pixels);
    EXPECT_EQ(pixels, (Bytes{30, 20, 10, 40, 70, 60, 50, 80}));
}

}  // namespace
