// Image files decoded through the Windows Imaging Component under wine: the pixels the Linux
// decoder (gdk-pixbuf) reads from the same files, on threads with and without COM, and a clear
// refusal of what is no image or too large, before its pixels are decoded.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <thread>

#include "platform/win32/image_decoder.hpp"

namespace {

using windhover::Image;
using windhover::win32::WicImageDecoder;

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(IMAGE_FIXTURES) / name;
}

// What make_image_fixtures.py wrote beside the image: gdk-pixbuf's reading of it.
Image reference(const std::string& name) {
    const Bytes bytes = read_file(fixture(name + ".rgba"));
    const auto number = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
               std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
    };
    return Image{number(0), number(4), Bytes(bytes.begin() + 8, bytes.end())};
}

// How far two readings of an image are apart, channel by channel.
struct Difference {
    int largest = 0;
    std::size_t channels = 0;  // that differ at all
    double mean = 0;           // over all channels

    friend std::ostream& operator<<(std::ostream& out, const Difference& d) {
        return out << "largest " << d.largest << ", " << d.channels << " channels differ, mean "
                   << d.mean;
    }
};

Difference difference(const Bytes& a, const Bytes& b) {
    Difference d;
    double sum = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const int apart = std::abs(int{a[i]} - int{b[i]});
        d.largest = std::max(d.largest, apart);
        d.channels += apart != 0;
        sum += apart;
    }
    d.mean = a.empty() ? 0 : sum / static_cast<double>(a.size());
    return d;
}

struct Fixture {
    const char* name;
    int largest;  // difference in any channel; 0: exactly the same bytes
    double mean;
};

// PNG is lossless, and a JPEG with full chroma takes the same integer transform and colour
// conversion in both libraries: any difference is a fault. With chroma halved both ways, each
// brings it back to full size with a filter of its own (wine's codec is built on libjpeg 9,
// which scales in the transform; gdk-pixbuf's libjpeg-turbo interpolates "fancily"), and they
// part most at hard colour edges: measured on this file, 56 at most in one channel, 4.5 on
// average, with 981 of its 1536 channels apart. The bounds leave a little room above that.
constexpr Fixture fixtures[] = {
    {"straight_alpha.png", 0, 0},
    {"palette.png", 0, 0},
    {"photo_444.jpg", 0, 0},
    {"photo_420.jpg", 60, 5},
};

Image decoded(const Bytes& file) {
    const auto image = WicImageDecoder().decode(file, {});
    EXPECT_TRUE(image) << image.error();
    return image.value_or(Image{});
}

TEST(WicImageDecoder, ReadsThePixelsTheLinuxDecoderReads) {
    for (const auto& [name, largest, mean] : fixtures) {
        SCOPED_TRACE(name);
        const Image expected = reference(name);
        const Image image = decoded(read_file(fixture(name)));
        EXPECT_EQ(image.width, expected.width);
        EXPECT_EQ(image.height, expected.height);
        ASSERT_EQ(image.rgba.size(), expected.rgba.size());
        const Difference apart = difference(image.rgba, expected.rgba);
        EXPECT_LE(apart.largest, largest) << apart;
        EXPECT_LE(apart.mean, mean) << apart;
    }
}

TEST(WicImageDecoder, DecodesOnThreadsWithAndWithoutCom) {
    const Bytes file = read_file(fixture("straight_alpha.png"));
    const Image expected = reference("straight_alpha.png");
    struct Apartment {
        const char* name;
        bool com;
        DWORD kind;
    };
    const Apartment apartments[] = {
        {"a thread that never started COM", false, 0},
        {"a thread in a single-threaded apartment", true, COINIT_APARTMENTTHREADED},
        {"a thread in the multithreaded apartment", true, COINIT_MULTITHREADED},
    };
    for (const auto& apartment : apartments) {
        SCOPED_TRACE(apartment.name);
        Bytes pixels;
        HRESULT after = S_OK;
        std::thread([&] {
            if (apartment.com) CoInitializeEx(nullptr, apartment.kind);
            pixels = decoded(file).rgba;
            pixels = decoded(file).rgba;  // and again: COM left as it was found
            // COM is still what the thread made it: asking for it again only counts up.
            after = CoInitializeEx(nullptr,
                                   apartment.com ? apartment.kind : DWORD{COINIT_MULTITHREADED});
            if (SUCCEEDED(after)) CoUninitialize();
            if (apartment.com) CoUninitialize();
        }).join();
        EXPECT_EQ(pixels, expected.rgba);
        // S_FALSE: COM was running already; S_OK: it had been ended, as on a fresh thread.
        EXPECT_EQ(after, apartment.com ? S_FALSE : S_OK);
    }
}

// A bitmap file whose header claims `width` x `height` at 24 bits a pixel, and no pixels.
Bytes bitmap_header(std::int32_t width, std::int32_t height) {
    Bytes bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    bytes = {'B', 'M'};
    put(54, 4);  // the file's size as it stands
    put(0, 4);
    put(54, 4);  // where the pixels would start
    put(40, 4);  // the information header's size
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);                              // planes
    put(24, 2);                             // bits a pixel
    for (int i = 0; i < 6; ++i) put(0, 4);  // no compression, sizes and colours unsaid
    return bytes;
}

Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The JPEG with its last scan written `scans` times in all.
Bytes repeated_scans(Bytes file, std::size_t scans) {
    std::size_t last = file.size() - 2;
    while (!(file[last] == 0xff && file[last + 1] == 0xda)) --last;
    const Bytes scan(file.begin() + static_cast<std::ptrdiff_t>(last), file.end() - 2);
    for (std::size_t more = 1; more < scans; ++more)
        file.insert(file.end() - 2, scan.begin(), scan.end());
    return file;
}

TEST(WicImageDecoder, RefusesWhatIsNoImageOrTooLarge) {
    struct Case {
        const char* name;
        Bytes file;
        std::string error;  // what the error says, in part
    };
    Bytes truncated = read_file(fixture("straight_alpha.png"));
    truncated.resize(truncated.size() / 2);
    Bytes cut_jpeg = read_file(fixture("photo_444.jpg"));
    cut_jpeg.resize(cut_jpeg.size() / 2);
    const Case cases[] = {
        {"nothing", {}, "cannot decode the image: the file is empty"},
        {"no image format",
         {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
         "cannot decode the image: not a format the image commands take (PNG, JPEG, GIF, BMP, "
         "ICO, TIFF)"},
        // A drawing goes to no codec the system may have for it: its cost is what it draws.
        {"an SVG drawing", text_bytes("<svg xmlns='http://www.w3.org/2000/svg'/>"),
         "cannot decode the image: not a format the image commands take"},
        {"a JPEG of a thousand scans", repeated_scans(read_file(fixture("photo_444.jpg")), 1000),
         "cannot decode the image: a JPEG of more than 64 scans"},
        {"a PNG cut in half", truncated, "cannot decode the image: "},
        {"a JPEG cut in half", cut_jpeg, "cannot decode the image: "},
        // 2^16 x 2^16 is 16 GiB of pixels: refused from the header, before any is decoded (the
        // file holds none, so reading them would fail otherwise). Wine's PNG and JPEG codecs
        // read the whole image as soon as they open it; its bitmap codec reads the pixels only
        // when they are asked for, and so shows the order.
        {"a bitmap too large", bitmap_header(1 << 16, 1 << 16),
         "an image of 65536 x 65536 pixels is larger than the 67108864 pixels the shell holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = WicImageDecoder().decode(c.file, {});
        ASSERT_FALSE(image);
        EXPECT_TRUE(image.error().message.starts_with(c.error)) << image.error();
    }
}

}  // namespace
