#include "core/image_header.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/image.hpp"

namespace windhover {
namespace {

using HeaderBytes = std::span<const std::uint8_t>;
using Size = Expected<ImageHeader>;

std::unexpected<Error> damaged() {
    return bad_argument("cannot decode the image: the file's header is damaged");
}

std::unexpected<Error> cut_short() {
    return bad_argument("cannot decode the image: the file ends too soon");
}

// An unsigned number of `size` bytes at `at`, in either byte order; none past the end.
std::optional<std::uint32_t> number(HeaderBytes bytes, std::size_t at, std::size_t size, bool big) {
    if (at > bytes.size() || bytes.size() - at < size) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = bytes[big ? at + i : at + size - 1 - i];
        value = (value << 8) | byte;
    }
    return value;
}

bool begins(HeaderBytes bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::ranges::equal(bytes.first(magic.size()), magic, [](std::uint8_t a, char b) {
               return a == static_cast<std::uint8_t>(b);
           });
}

Size sized(ImageFormat format, std::uint64_t width, std::uint64_t height) {
    if (auto fits = check_image_size(width, height); !fits) return std::unexpected(fits.error());
    return ImageHeader{format, width, height};
}

Size png(HeaderBytes bytes) {
    // The first chunk is the header: its length, "IHDR", then width and height.
    constexpr std::array<std::uint8_t, 4> ihdr{'I', 'H', 'D', 'R'};
    if (bytes.size() < 24) return cut_short();
    if (!std::ranges::equal(bytes.subspan(12, 4), ihdr)) return damaged();
    return sized(ImageFormat::png, *number(bytes, 16, 4, true), *number(bytes, 20, 4, true));
}

// A frame's size comes in its start-of-frame segment; every start-of-scan segment begins a scan,
// whose coded data runs to the next marker (a 0xff not followed by 0 or a restart number).
Size jpeg(HeaderBytes bytes) {
    std::optional<ImageHeader> frame;
    std::size_t scans = 0;
    std::size_t at = 2;
    bool ended = false;
    while (at < bytes.size()) {
        if (bytes[at] != 0xff) return damaged();
        while (at < bytes.size() && bytes[at] == 0xff) ++at;  // fill bytes before a marker
        if (at == bytes.size()) break;
        const auto marker = bytes[at++];
        if ((ended = marker == 0xd9)) break;                                 // end of image
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) continue;  // no segment
        const auto length = number(bytes, at, 2, true);
        if (!length) break;
        if (*length < 2) return damaged();
        const bool start_of_frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (start_of_frame && !frame) {
            const auto height = number(bytes, at + 3, 2, true);
            const auto width = number(bytes, at + 5, 2, true);
            if (!height || !width) return cut_short();
            auto checked = sized(ImageFormat::jpeg, *width, *height);
            if (!checked) return checked;
            frame = *checked;
        }
        at += *length;
        if (marker != 0xda) continue;
        if (++scans > max_jpeg_scans)
            return over_limit("cannot decode the image: a JPEG of more than " +
                              std::to_string(max_jpeg_scans) + " scans");
        for (; at + 1 < bytes.size(); ++at) {
            const auto next = bytes[at + 1];
            if (bytes[at] == 0xff && next != 0 && !(next >= 0xd0 && next <= 0xd7)) break;
        }
        if (at + 1 >= bytes.size()) break;  // cut short within a scan: the decoder's to judge
    }
    if (!frame) return ended ? damaged() : cut_short();
    return *frame;
}

Size gif(HeaderBytes bytes) {
    if (bytes.size() < 10) return cut_short();
    return sized(ImageFormat::gif, *number(bytes, 6, 2, false), *number(bytes, 8, 2, false));
}

// The size of a device-independent bitmap whose header starts at `at`: an old 12-byte header
// holds 16-bit sizes, the later ones 32-bit, a negative height meaning rows from the top.
std::optional<std::pair<std::uint64_t, std::uint64_t>> bitmap_size(HeaderBytes bytes,
                                                                   std::size_t at) {
    const auto header = number(bytes, at, 4, false);
    if (!header) return std::nullopt;
    const std::size_t field = *header == 12 ? 2 : 4;
    const auto width = number(bytes, at + 4, field, false);
    const auto height = number(bytes, at + 4 + field, field, false);
    if (!width || !height) return std::nullopt;
    const auto magnitude = [&](std::uint32_t value) -> std::uint64_t {
        if (field == 2) return value;
        const auto signed_value = static_cast<std::int32_t>(value);
        return signed_value < 0 ? static_cast<std::uint64_t>(-std::int64_t{signed_value})
                                : std::uint64_t{value};
    };
    return std::pair{magnitude(*width), magnitude(*height)};
}

Size bmp(HeaderBytes bytes) {
    const auto size = bitmap_size(bytes, 14);
    if (!size) return cut_short();
    return sized(ImageFormat::bmp, size->first, size->second);
}

// Every image of the directory: the decoder shows the largest, and an entry's own header (a PNG,
// or a bitmap twice as high as its picture, for the mask) is what it decodes, whatever the
// directory's bytes (0 for 256) claim.
Size ico(HeaderBytes bytes) {
    const auto count = number(bytes, 4, 2, false);
    if (!count) return cut_short();
    if (*count == 0) return damaged();
    std::optional<ImageHeader> largest;
    for (std::size_t entry = 0; entry < *count; ++entry) {
        const std::size_t at = 6 + entry * 16;
        const auto offset = number(bytes, at + 12, 4, false);
        if (!offset) return cut_short();
        if (*offset > bytes.size()) return cut_short();
        const auto image = bytes.subspan(*offset);
        Size size = damaged();
        if (begins(image, image_formats[0].magic)) {
            size = png(image);
        } else if (auto bitmap = bitmap_size(bytes, *offset)) {
            size = sized(ImageFormat::ico, bitmap->first, bitmap->second / 2);
        } else {
            size = cut_short();
        }
        if (!size) return size;
        if (!largest || size->width * size->height > largest->width * largest->height)
            largest = ImageHeader{ImageFormat::ico, size->width, size->height};
    }
    return *largest;
}

// The first directory's width and length tags; its entries are 12 bytes each.
Size tiff(HeaderBytes bytes) {
    const bool big = bytes[0] == 'M';
    const auto directory = number(bytes, 4, 4, big);
    if (!directory) return cut_short();
    const auto entries = number(bytes, *directory, 2, big);
    if (!entries) return cut_short();
    std::optional<std::uint32_t> width, height;
    for (std::size_t entry = 0; entry < *entries; ++entry) {
        const std::size_t at = *directory + 2 + entry * 12;
        const auto tag = number(bytes, at, 2, big);
        const auto type = number(bytes, at + 2, 2, big);
        if (!tag || !type) return cut_short();
        if (*tag != 256 && *tag != 257) continue;
        const std::size_t field = *type == 3 ? 2 : 4;  // a short, or a long
        if (*type != 3 && *type != 4) return damaged();
        (*tag == 256 ? width : height) = number(bytes, at + 8, field, big);
    }
    if (!width || !height) return damaged();
    return sized(ImageFormat::tiff, *width, *height);
}

struct Reader {
    ImageFormat format;
    Size (*read)(HeaderBytes);
};

constexpr Reader readers[] = {
    {ImageFormat::png, &png}, {ImageFormat::jpeg, &jpeg}, {ImageFormat::gif, &gif},
    {ImageFormat::bmp, &bmp}, {ImageFormat::ico, &ico},   {ImageFormat::tiff, &tiff},
};

std::string format_names() {
    std::string names;
    for (const auto& entry : image_formats) {
        if (names.find(entry.name) != std::string::npos) continue;
        names += (names.empty() ? "" : ", ") + std::string(entry.name);
    }
    return names;
}

}  // namespace

Expected<ImageHeader> read_image_header(std::span<const std::uint8_t> bytes) {
    const auto starts = [&](std::string_view magic) { return begins(bytes, magic); };
    const auto entry = std::ranges::find_if(image_formats, starts, &ImageFormatEntry::magic);
    if (entry == std::end(image_formats))
        return bad_argument("cannot decode the image: not a format the image commands take (" +
                            format_names() + ")");
    return std::ranges::find(readers, entry->format, &Reader::format)->read(bytes);
}

}  // namespace windhover
