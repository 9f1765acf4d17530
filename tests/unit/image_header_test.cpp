// What an image file's first bytes say before any decoder sees it: the format, the size, and a
// refusal of what is no raster image of ours, too large, or built to keep a decoder busy.
#include "core/image_header.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace windhover {
namespace {

using File = std::vector<std::uint8_t>;

File bytes(std::string_view text) {
    return File(text.begin(), text.end());
}

void put(File& file, std::uint32_t value, int size, bool big) {
    for (int i = 0; i < size; ++i)
        file.push_back(static_cast<std::uint8_t>(value >> (8 * (big ? size - 1 - i : i))));
}

File png(std::uint32_t width, std::uint32_t height) {
    auto file = bytes("\x89PNG\r\n\x1a\n");
    put(file, 13, 4, true);
    file.insert(file.end(), {'I', 'H', 'D', 'R'});
    put(file, width, 4, true);
    put(file, height, 4, true);
    return file;
}

void segment(File& file, std::uint8_t marker, std::initializer_list<std::uint8_t> body) {
    file.insert(file.end(), {0xff, marker});
    put(file, static_cast<std::uint32_t>(body.size() + 2), 2, true);
    file.insert(file.end(), body);
}

// A progressive JPEG's markers: a frame of `width` x `height`, then `scans` scans, each with a
// little coded data holding a stuffed 0xff and a restart marker, as real scans do.
File jpeg(std::uint16_t width, std::uint16_t height, std::size_t scans) {
    File file{0xff, 0xd8};
    segment(file, 0xe0, {'J', 'F', 'I', 'F', 0});
    segment(
        file, 0xc2,
        {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
         static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 1, 1, 0x11, 0});
    for (std::size_t scan = 0; scan < scans; ++scan) {
        segment(file, 0xda, {1, 1, 0, 0, 0, 0});
        file.insert(file.end(), {0x12, 0xff, 0x00, 0x34, 0xff, 0xd0, 0x56});
    }
    file.insert(file.end(), {0xff, 0xd9});
    return file;
}

File gif(std::uint16_t width, std::uint16_t height) {
    auto file = bytes("GIF89a");
    put(file, width, 2, false);
    put(file, height, 2, false);
    file.insert(file.end(), {0, 0, 0, 0x3b});
    return file;
}

File bmp(std::int32_t width, std::int32_t height) {
    auto file = bytes("BM");
    file.resize(14);
    put(file, 40, 4, false);
    put(file, static_cast<std::uint32_t>(width), 4, false);
    put(file, static_cast<std::uint32_t>(height), 4, false);
    return file;
}

// An icon directory of one entry that says 16 x 16, holding `image`.
File ico(const File& image) {
    File file{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
    put(file, static_cast<std::uint32_t>(image.size()), 4, false);
    put(file, 22, 4, false);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

File tiff(std::uint32_t width, std::uint32_t height, bool big) {
    auto file = big ? bytes(std::string_view("MM\0*", 4)) : bytes(std::string_view("II*\0", 4));
    put(file, 8, 4, big);
    put(file, 2, 2, big);
    put(file, 256, 2, big), put(file, 3, 2, big), put(file, 1, 4, big);
    put(file, width, 2, big), put(file, 0, 2, big);
    put(file, 257, 2, big), put(file, 4, 2, big), put(file, 1, 4, big);
    put(file, height, 4, big);
    return file;
}

File bitmap_in_icon(std::uint32_t width, std::uint32_t height) {
    File file;
    put(file, 40, 4, false);
    put(file, width, 4, false);
    put(file, height * 2, 4, false);  // the picture and its mask
    return file;
}

TEST(ImageHeader, EachFormatGivesItsSize) {
    struct Case {
        const char* name;
        File file;
        ImageFormat format;
        std::uint64_t width, height;
    };
    const Case cases[] = {
        {"png", png(640, 480), ImageFormat::png, 640, 480},
        {"progressive jpeg", jpeg(300, 200, 10), ImageFormat::jpeg, 300, 200},
        {"jpeg at the scan limit", jpeg(8, 8, max_jpeg_scans), ImageFormat::jpeg, 8, 8},
        {"gif", gif(320, 240), ImageFormat::gif, 320, 240},
        {"bmp, rows from the top", bmp(100, -50), ImageFormat::bmp, 100, 50},
        {"ico of a png", ico(png(512, 512)), ImageFormat::ico, 512, 512},
        {"ico of a bitmap", ico(bitmap_in_icon(48, 48)), ImageFormat::ico, 48, 48},
        {"tiff, little-endian", tiff(30, 20, false), ImageFormat::tiff, 30, 20},
        {"tiff, big-endian", tiff(30, 20, true), ImageFormat::tiff, 30, 20},
    };
    for (const auto& c : cases) {
        const auto header = read_image_header(c.file);
        ASSERT_TRUE(header) << c.name << ": " << header.error();
        EXPECT_EQ(header->format, c.format) << c.name;
        EXPECT_EQ(header->width, c.width) << c.name;
        EXPECT_EQ(header->height, c.height) << c.name;
    }
}

TEST(ImageHeader, RefusesBeforeAnyDecoderSeesTheFile) {
    const std::string too_large = "larger than the 67108864 pixels";
    const std::string not_ours =
        "cannot decode the image: not a format the image commands take (PNG, JPEG, GIF, BMP, ICO, "
        "TIFF)";
    struct Case {
        const char* name;
        File file;
        std::string error;  // the refusal holds this
    };
    const Case cases[] = {
        {"svg", bytes("<svg xmlns='http://www.w3.org/2000/svg'><filter/></svg>"), not_ours},
        {"svg after a byte-order mark", bytes("\xef\xbb\xbf<svg/>"), not_ours},
        {"webp", bytes("RIFF\x10\0\0\0WEBPVP8 "), not_ours},
        {"empty", {}, not_ours},
        {"png too large", png(1u << 16, 1u << 16), too_large},
        {"png of no pixels", png(0, 10), "a width and a height above 0"},
        {"jpeg too large", jpeg(65535, 65535, 1), too_large},
        {"jpeg past the scan limit", jpeg(8, 8, max_jpeg_scans + 1),
         "cannot decode the image: a JPEG of more than 64 scans"},
        {"jpeg of a thousand scans", jpeg(8192, 8192, 1000), "more than 64 scans"},
        {"gif too large", gif(65535, 65535), too_large},
        {"bmp too large", bmp(100000, -100000), too_large},
        {"ico whose png is larger than its directory says", ico(png(16384, 16384)), too_large},
        {"ico whose bitmap is too large", ico(bitmap_in_icon(20000, 20000)), too_large},
        {"tiff too large", tiff(60000, 60000, true), too_large},
        {"png cut short", bytes("\x89PNG\r\n\x1a\n\0\0"), "ends too soon"},
        {"jpeg with no frame", File{0xff, 0xd8, 0xff, 0xd9}, "header is damaged"},
        {"jpeg of a segment running past the end", File{0xff, 0xd8, 0xff, 0xe0, 0x40, 0},
         "ends too soon"},
        {"ico whose image lies past the end",
         File{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 0xff, 0, 0, 0},
         "ends too soon"},
    };
    for (const auto& c : cases) {
        const auto header = read_image_header(c.file);
        ASSERT_FALSE(header) << c.name;
        EXPECT_NE(header.error().message.find(c.error), std::string::npos)
            << c.name << ": " << header.error();
    }
}

}  // namespace
}  // namespace windhover
