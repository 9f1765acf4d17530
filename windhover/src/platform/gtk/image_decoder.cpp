// Image files to RGBA with gdk-pixbuf: the formats of the image commands, each read by the loader
// of that format alone, so no other loader (a drawing's renderer among them) sees the bytes
// whatever they claim to be. The size is checked from the header before a loader starts, and
// again when the loader learns it.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/image_header.hpp"
#include "platform/gtk/image_file.hpp"
#include "platform/gtk/platform.hpp"

namespace windhover {
namespace {

using gtk::GErrorPtr;
using gtk::GObjectPtr;

// Fed to the loader a slice at a time, so a page that goes stops the decoding within one slice:
// the loaders of the common formats decode as the bytes arrive. Small, as a slice of a highly
// compressed file may hold a thousand times its size in pixels.
constexpr std::size_t slice_bytes = 16 * 1024;

// The pixels copied between two looks at whether the page has gone.
constexpr std::size_t band_bytes = 4 * 1024 * 1024;

struct Loader {
    ImageFormat format;
    const char* name;
};

constexpr Loader loaders[] = {
    {ImageFormat::png, "png"}, {ImageFormat::jpeg, "jpeg"}, {ImageFormat::gif, "gif"},
    {ImageFormat::bmp, "bmp"}, {ImageFormat::ico, "ico"},   {ImageFormat::tiff, "tiff"},
};

Expected<GObjectPtr<GdkPixbufLoader>> loader_of(ImageFormat format) {
    const auto* entry = std::ranges::find(loaders, format, &Loader::format);
    GError* raw = nullptr;
    auto loader =
        GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type(entry->name, &raw));
    GErrorPtr error(raw);
    if (!loader)
        return platform_error(
            "cannot decode the image: this system reads no " +
            std::string(std::ranges::find(image_formats, format, &ImageFormatEntry::format)->name) +
            " images");
    return loader;
}

struct SizeCheck {
    std::optional<Error> refused;
};

void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto& check = *static_cast<SizeCheck*>(data);
    const auto fits = check_image_size(static_cast<std::uint64_t>(std::max(width, 0)),
                                       static_cast<std::uint64_t>(std::max(height, 0)));
    if (fits) return;
    check.refused = fits.error();
    // A zero size makes the loader stop without decoding the pixels.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Eight bits a channel with alpha, rows packed, whatever the file stored: straight from the
// loader's pixels, a band of rows at a time, so a page that goes stops the copy too.
Expected<Image> packed_rgba(GdkPixbuf* pixbuf, std::stop_token stop) {
    const auto channels = static_cast<std::size_t>(gdk_pixbuf_get_n_channels(pixbuf));
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels != (alpha ? 4u : 3u))
        return bad_argument("cannot decode the image: an unusual pixel layout");
    const auto width = static_cast<std::size_t>(gdk_pixbuf_get_width(pixbuf));
    const auto height = static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf));
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    const std::uint8_t* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const std::size_t row_bytes = width * 4;
    const std::size_t band =
        std::max<std::size_t>(1, band_bytes / std::max<std::size_t>(row_bytes, 1));
    std::vector<std::uint8_t> rgba;
    rgba.reserve(row_bytes * height);
    for (std::size_t top = 0; top < height; top += band) {
        if (stop.stop_requested()) return refused(std::string(image_decoding_stopped));
        const auto rows = std::min(band, height - top);
        rgba.resize(rgba.size() + rows * row_bytes);
        for (std::size_t row = top; row < top + rows; ++row) {
            const std::uint8_t* from = pixels + row * stride;
            std::uint8_t* to = rgba.data() + row * row_bytes;
            if (alpha) {
                std::memcpy(to, from, row_bytes);
                continue;
            }
            for (std::size_t x = 0; x < width; ++x, from += 3, to += 4) {
                std::memcpy(to, from, 3);
                to[3] = 255;
            }
        }
    }
    return make_image(std::move(rgba), width, height);
}

}  // namespace

Expected<Image> gtk::decode_image_file(std::span<const std::uint8_t> bytes, std::stop_token stop,
                                       std::chrono::steady_clock::time_point deadline) {
    const auto header = read_image_header(bytes);
    if (!header) return std::unexpected(header.error());
    auto made = loader_of(header->format);
    if (!made) return std::unexpected(made.error());
    auto loader = std::move(*made);
    SizeCheck check;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &check);
    GError* raw = nullptr;
    bool ok = true;
    const auto late = [&] { return std::chrono::steady_clock::now() >= deadline; };
    const auto going_on = [&] { return ok && !check.refused && !stop.stop_requested() && !late(); };
    for (std::size_t at = 0; at < bytes.size() && going_on(); at += slice_bytes) {
        const auto slice = bytes.subspan(at, std::min(slice_bytes, bytes.size() - at));
        ok = gdk_pixbuf_loader_write(loader.get(), slice.data(), slice.size(), &raw);
    }
    GErrorPtr error(raw);
    raw = nullptr;
    // Closed on every path: an open loader complains when it is released.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), going_on() ? &raw : nullptr);
    if (!error) error.reset(raw);
    if (stop.stop_requested()) return refused(std::string(image_decoding_stopped));
    if (check.refused) return std::unexpected(*check.refused);
    if (late()) return over_limit(std::string(image_decoding_too_long));
    auto* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!ok || !closed || !decoded)
        return bad_argument(
            "cannot decode the image: " +
            std::string(error ? error->message : "not an image format this system reads"));

    return packed_rgba(decoded, stop);
}

namespace gtk {

Expected<Image> GtkPlatform::decode(std::span<const std::uint8_t> bytes,
                                    std::stop_token stop) const {
    return decode_image_file(bytes, stop);
}

}  // namespace gtk
}  // namespace windhover
