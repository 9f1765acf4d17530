#pragma once
// The image files the image commands take, told apart by their first bytes whatever the file is
// called, and the size their headers give before a decoder touches a pixel. Raster formats only:
// a drawing or a filter graph costs what its author likes to render, not what its bytes say.
// Both platforms' decoders take exactly the formats of this table, each through the decoder of
// that format alone, and only after its header passed.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "windhover/error.hpp"

namespace windhover {

enum class ImageFormat { png, jpeg, gif, bmp, ico, tiff };

struct ImageFormatEntry {
    ImageFormat format;
    std::string_view name;   // as a person names it
    std::string_view magic;  // the file's first bytes
};

inline constexpr ImageFormatEntry image_formats[] = {
    {ImageFormat::png, "PNG", "\x89PNG\r\n\x1a\n"},
    {ImageFormat::jpeg, "JPEG", "\xff\xd8\xff"},
    {ImageFormat::gif, "GIF", "GIF8"},
    {ImageFormat::bmp, "BMP", "BM"},
    {ImageFormat::ico, "ICO", std::string_view("\0\0\1\0", 4)},
    {ImageFormat::tiff, "TIFF", std::string_view("II*\0", 4)},
    {ImageFormat::tiff, "TIFF", std::string_view("MM\0*", 4)},
};

// A progressive JPEG refines the picture over several scans, each a pass over every pixel: the
// common encoders write 10 or fewer, a careful optimiser a few dozen. A file of a thousand
// repeated scans only keeps a worker busy for minutes.
inline constexpr std::size_t max_jpeg_scans = 64;

struct ImageHeader {
    ImageFormat format;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// The format and size of the image in `bytes`, or why it is not decoded: not a format of the
// table, a header that is damaged or cut short, a size the shell does not hold (as
// `check_image_size` says), or a JPEG of more than `max_jpeg_scans` scans. For an ICO, the
// largest of its images.
[[nodiscard]] Expected<ImageHeader> read_image_header(std::span<const std::uint8_t> bytes);

}  // namespace windhover
