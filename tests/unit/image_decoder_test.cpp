// Image files to RGBA through the platform's decoders: the formats page script is promised,
// exact pixels, and a clear refusal of what is not an image or is too large to hold.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

#include "core/image_header.hpp"
#include "platform/gtk/image_file.hpp"

// After the standard headers: libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace windhover {
namespace {

constexpr std::uint8_t pixels[] = {
    255, 0,  0,  255, 0,   255, 0,  128, 0, 0, 255, 0,
    10,  20, 30, 40,  200, 100, 50, 255, 1, 2, 3,   4};  // 3 x 2, straight alpha

// The pixels above written as an image file by gdk-pixbuf's own encoder.
std::vector<std::uint8_t> encoded(const char* format, bool alpha = true) {
    auto* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, 3, 2);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* target = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < (alpha ? 4 : 3); ++c)
                target[y * stride + x * (alpha ? 4 : 3) + c] = pixels[(y * 3 + x) * 4 + c];
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr))
        << format;
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

TEST(ImageDecoder, PngDecodesToItsExactPixels) {
    const auto image = gtk::decode_image_file(encoded("png"));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->rgba, std::vector<std::uint8_t>(std::begin(pixels), std::end(pixels)));
}

TEST(ImageDecoder, OtherFormatsComeOutRgbaWithOpaqueAlphaWhereTheyHaveNone) {
    for (const char* format : {"jpeg", "bmp", "tiff"}) {
        const auto image = gtk::decode_image_file(encoded(format, false));
        ASSERT_TRUE(image) << format << ": " << image.error();
        EXPECT_EQ(image->width, 3u) << format;
        EXPECT_EQ(image->rgba.size(), 24u) << format;
        for (std::size_t i = 3; i < image->rgba.size(); i += 4)
            EXPECT_EQ(image->rgba[i], 255) << format;
    }
}

// A PNG whose header claims `width` x `height`, with hardly any pixel data behind it.
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (const auto value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    for (const std::uint8_t b : {8, 6, 0, 0, 0}) bytes.push_back(b);
    const auto chunk_crc = [&](std::size_t from) {
        const auto crc = crc32(0, bytes.data() + from, static_cast<uInt>(bytes.size() - from));
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(crc >> shift));
    };
    chunk_crc(12);
    // The start of the pixel data: a decoder learns the size when it reaches it.
    const std::size_t idat = bytes.size() + 4;
    for (const std::uint8_t b :
         std::initializer_list<std::uint8_t>{0, 0, 0, 2, 'I', 'D', 'A', 'T', 0x78, 0x9c})
        bytes.push_back(b);
    chunk_crc(idat);
    return bytes;
}

TEST(ImageDecoder, RefusesWhatIsNoImageOrTooLarge) {
    const auto garbage = gtk::decode_image_file(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().kind, ErrorKind::bad_argument) << garbage.error().message;

    auto truncated = encoded("png");
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(gtk::decode_image_file(truncated));

    // 2^16 x 2^16 is 16 GiB of pixels: refused from the header, before any is decoded.
    const auto huge = gtk::decode_image_file(png_header(1u << 16, 1u << 16));
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().kind, ErrorKind::limit) << huge.error().message;
}

// A PNG of `width` x `height` pixels that hardly compress, so its file spans many of the slices
// the decoder feeds its loader; and the pixels it holds.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> noisy_png(int width, int height) {
    auto* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* target = gdk_pixbuf_get_pixels(pixbuf);
    std::vector<std::uint8_t> rgba;
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x) {
            state = state * 1664525u + 1013904223u;
            target[y * stride + x] = static_cast<guchar>(state >> 24);
            rgba.push_back(static_cast<std::uint8_t>(state >> 24));
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return {std::move(bytes), std::move(rgba)};
}

TEST(ImageDecoder, DecodesAFileOfManySlicesAndGivesUpOnceTheCallerHasGone) {
    const auto [file, rgba] = noisy_png(300, 200);
    ASSERT_GT(file.size(), 200'000u);
    const auto image = gtk::decode_image_file(file);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->rgba, rgba);

    std::stop_source gone;
    gone.request_stop();
    const auto stopped = gtk::decode_image_file(file, gone.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, ErrorKind::refused);
}

// A grey 64 x 48 progressive JPEG by libjpeg's usual progression (ten scans), its last scan then
// repeated until the file holds `scans` of them: the decoder redoes such a scan without complaint.
std::vector<std::uint8_t> progressive_jpeg(std::size_t scans) {
    constexpr int width = 64, height = 48;
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = width;
    encoder.image_height = height;
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    std::vector<JSAMPLE> row(width * 3, 128);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    const std::size_t written_scans = static_cast<std::size_t>(encoder.num_scans);
    jpeg_destroy_compress(&encoder);
    std::vector<std::uint8_t> file(buffer, buffer + size);
    std::free(buffer);

    std::size_t last = file.size() - 2;
    while (!(file[last] == 0xff && file[last + 1] == 0xda)) --last;
    const std::vector<std::uint8_t> scan(file.begin() + static_cast<std::ptrdiff_t>(last),
                                         file.end() - 2);
    for (std::size_t more = written_scans; more < scans; ++more)
        file.insert(file.end() - 2, scan.begin(), scan.end());
    return file;
}

TEST(ImageDecoder, ProgressiveJpegDecodesUpToTheScanLimitAndNoFurther) {
    for (const std::size_t scans : {std::size_t{10}, max_jpeg_scans}) {
        const auto image = gtk::decode_image_file(progressive_jpeg(scans));
        ASSERT_TRUE(image) << scans << " scans: " << image.error();
        EXPECT_EQ(image->width, 64u);
        EXPECT_EQ(image->rgba[0], 128) << scans << " scans";
    }
    const auto refused = gtk::decode_image_file(progressive_jpeg(1000));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::limit) << refused.error();
}

// The loaders this system has besides the image commands' formats are never asked.
TEST(ImageDecoder, ReadsNoFormatBeyondTheImageCommands) {
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' "
        "height='8'/></svg>";
    auto xpm = std::string("/* XPM */\nstatic char * x[] = {\"1 1 1 1\", \"a c #000\", \"a\"};\n");
    for (const auto& text : {svg, xpm}) {
        const auto image =
            gtk::decode_image_file(std::vector<std::uint8_t>(text.begin(), text.end()));
        ASSERT_FALSE(image) << text;
        EXPECT_EQ(image.error().kind, ErrorKind::bad_argument) << image.error();
    }
}

TEST(ImageDecoder, GivesUpOnceItsTimeIsOver) {
    const auto [file, rgba] = noisy_png(300, 200);
    const auto late = gtk::decode_image_file(
        file, {}, std::chrono::steady_clock::now() - std::chrono::seconds(1));
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().kind, ErrorKind::limit) << late.error();
}

}  // namespace
}  // namespace windhover
