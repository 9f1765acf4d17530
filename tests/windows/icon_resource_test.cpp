// The window icon read back from icon resources with the real loading code, under wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/win32/icon_resource.hpp"

namespace {

using windhover::IconSize;
using windhover::win32::application_icon_id;
using windhover::win32::load_icon_resource;

constexpr int no_alpha_id = 101, with_alpha_id = 102, monochrome_id = 103;
constexpr std::uint32_t fixture_side = 32;

std::vector<std::uint8_t> file_bytes(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The application executable as a resource module: its code is never run.
struct ExecutableResources {
    HMODULE module = LoadLibraryExW(L"" KESTRAVA_EXE, nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ~ExecutableResources() {
        if (module) FreeLibrary(module);
    }
};

TEST(IconResource, EachImageOfTheApplicationIconLoadsAtItsOwnSizeWithItsPixels) {
    const ExecutableResources executable;
    ASSERT_NE(executable.module, nullptr);
    for (const std::uint32_t side : {16u, 24u, 32u, 48u, 64u, 256u}) {
        SCOPED_TRACE(side);
        const auto icon = load_icon_resource(executable.module, application_icon_id, {side, side});
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->width, side);
        EXPECT_EQ(icon->height, side);
        const auto expected = file_bytes(ICON_FIXTURES "/" + std::to_string(side) + ".rgba");
        ASSERT_EQ(expected.size(), std::size_t{side} * side * 4);
        EXPECT_TRUE(icon->rgba == expected) << "pixels differ from the PNG image";
    }
}

TEST(IconResource, AnImageWithoutAlphaTakesItsTransparencyFromTheMask) {
    const auto icon =
        load_icon_resource(GetModuleHandleW(nullptr), no_alpha_id, {fixture_side, fixture_side});
    ASSERT_TRUE(icon.has_value());
    for (std::uint32_t y = 0; y < fixture_side; ++y)
        for (std::uint32_t x = 0; x < fixture_side; ++x) {
            const std::uint8_t* pixel = &icon->rgba[(y * fixture_side + x) * 4];
            // Stored as B = 8x, G = 8y, R = 0x80 with alpha 0; the mask's left half is black.
            const std::uint8_t expected[] = {
                0x80, static_cast<std::uint8_t>(y * 8), static_cast<std::uint8_t>(x * 8),
                static_cast<std::uint8_t>(x < fixture_side / 2 ? 255 : 0)};
            ASSERT_EQ(std::vector(pixel, pixel + 4), std::vector(expected, expected + 4))
                << "at " << x << "," << y;
        }
}

TEST(IconResource, AnImageWithAlphaKeepsItAndIgnoresTheMask) {
    const auto icon =
        load_icon_resource(GetModuleHandleW(nullptr), with_alpha_id, {fixture_side, fixture_side});
    ASSERT_TRUE(icon.has_value());
    for (std::uint32_t y = 0; y < fixture_side; ++y)
        for (std::uint32_t x = 0; x < fixture_side; ++x) {
            const std::uint8_t* pixel = &icon->rgba[(y * fixture_side + x) * 4];
            const std::uint8_t expected[] = {static_cast<std::uint8_t>(y * 8),
                                             static_cast<std::uint8_t>(x * 8), 0x20,
                                             static_cast<std::uint8_t>(1 + (x + y) * 4)};
            ASSERT_EQ(std::vector(pixel, pixel + 4), std::vector(expected, expected + 4))
                << "at " << x << "," << y;
        }
}

TEST(IconResource, NoIconWhereThereIsNothingToShow) {
    const HMODULE self = GetModuleHandleW(nullptr);
    // This test program has no application icon group, and no module means no icon.
    EXPECT_FALSE(load_icon_resource(self, application_icon_id, {32, 32}).has_value());
    EXPECT_FALSE(load_icon_resource(nullptr, application_icon_id, {32, 32}).has_value());
    EXPECT_FALSE(load_icon_resource(self, monochrome_id, {32, 32}).has_value());
}

}  // namespace
