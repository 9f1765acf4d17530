#include "platform/win32/icon_resource.hpp"

#include <vector>

#include "platform/win32/handles.hpp"

namespace windhover::win32 {
namespace {

// The bitmap's pixels as top-down 32-bit BGRA, read through a memory device context; nothing
// unless every line came back.
std::optional<std::vector<std::uint8_t>> read_bgra(HBITMAP bitmap, IconSize size) {
    if (!bitmap) return std::nullopt;
    const DcHandle dc(CreateCompatibleDC(nullptr));
    if (!dc) return std::nullopt;
    BITMAPINFO layout{};
    layout.bmiHeader.biSize = sizeof layout.bmiHeader;
    layout.bmiHeader.biWidth = static_cast<LONG>(size.width);
    layout.bmiHeader.biHeight = -static_cast<LONG>(size.height);  // negative: rows top first
    layout.bmiHeader.biPlanes = 1;
    layout.bmiHeader.biBitCount = 32;
    layout.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> pixels(std::size_t{size.width} * size.height * 4);
    const int lines =
        GetDIBits(dc.get(), bitmap, 0, size.height, pixels.data(), &layout, DIB_RGB_COLORS);
    if (!read_every_line(lines, size.height)) return std::nullopt;
    return pixels;
}

}  // namespace

IconSize large_icon_size() {
    return icon_size_from_metrics(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

std::optional<Icon> load_icon_resource(HMODULE module, int id, IconSize size) {
    if (!module) return std::nullopt;
    const IconHandle icon(static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, static_cast<int>(size.width),
                   static_cast<int>(size.height), LR_DEFAULTCOLOR)));
    if (!icon) return std::nullopt;
    ICONINFO parts{};
    if (!GetIconInfo(icon.get(), &parts)) return std::nullopt;
    // GetIconInfo hands over new bitmaps: they are ours to delete from here on.
    const BitmapHandle colour(parts.hbmColor);
    const BitmapHandle mask(parts.hbmMask);
    if (!colour) return std::nullopt;  // a monochrome icon

    auto pixels = read_bgra(colour.get(), size);
    if (!pixels) return std::nullopt;
    if (lacks_alpha(*pixels)) {
        const auto mask_pixels = read_bgra(mask.get(), size);
        if (!mask_pixels) return std::nullopt;
        apply_mask_alpha(*pixels, *mask_pixels);
    }
    bgra_to_rgba(*pixels);
    return Icon{.rgba = std::move(*pixels), .width = size.width, .height = size.height};
}

}  // namespace windhover::win32
