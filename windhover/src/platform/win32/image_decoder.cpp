#include "platform/win32/image_decoder.hpp"
#include "windhover/error.hpp"

#include <wincodec.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "core/image_header.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace windhover::win32 {
namespace {

std::unexpected<Error> cannot(const std::string& why) {
    return bad_argument("cannot decode the image: " + why);
}

// What the codecs answer for a file they cannot read, in words: the system has none for some.
struct CodecError {
    HRESULT result;
    std::string_view text;
};

constexpr CodecError codec_errors[] = {
    {WINCODEC_ERR_COMPONENTNOTFOUND, "not an image format this system reads"},
    {WINCODEC_ERR_UNKNOWNIMAGEFORMAT, "not an image format this system reads"},
    {WINCODEC_ERR_BADHEADER, "the file's header is damaged"},
    {WINCODEC_ERR_BADIMAGE, "the file is damaged"},
    {WINCODEC_ERR_BADSTREAMDATA, "the file is damaged"},
    {WINCODEC_ERR_FRAMEMISSING, "the file holds no image"},
    {WINCODEC_ERR_STREAMREAD, "the file ends too soon"},
    {WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT, "its pixel format cannot be converted"},
};

std::unexpected<Error> cannot(HRESULT result) {
    const auto known = std::ranges::find(codec_errors, result, &CodecError::result);
    if (known != std::end(codec_errors)) return cannot(std::string(known->text));
    return cannot(error_text(static_cast<unsigned long>(result)));
}

std::unexpected<Error> stopped() {
    return refused(std::string(image_decoding_stopped));
}

constexpr std::size_t band_bytes = 4 * 1024 * 1024;

// The codec of each format the image commands take: named, not found by sniffing, so no other
// codec the system has installed (drawings, camera formats) is handed the bytes.
struct Codec {
    ImageFormat format;
    const GUID* container;
};

const Codec codecs[] = {
    {ImageFormat::png, &GUID_ContainerFormatPng}, {ImageFormat::jpeg, &GUID_ContainerFormatJpeg},
    {ImageFormat::gif, &GUID_ContainerFormatGif}, {ImageFormat::bmp, &GUID_ContainerFormatBmp},
    {ImageFormat::ico, &GUID_ContainerFormatIco}, {ImageFormat::tiff, &GUID_ContainerFormatTiff},
};

}  // namespace

Expected<Image> WicImageDecoder::decode(std::span<const std::uint8_t> bytes,
                                        std::stop_token stop) const {
    if (bytes.empty()) return cannot(std::string("the file is empty"));
    if (bytes.size() > std::numeric_limits<DWORD>::max())
        return cannot(std::string("a file of 4 GiB or more is not read"));
    const auto header = read_image_header(bytes);
    if (!header) return std::unexpected(header.error());
    const auto deadline = std::chrono::steady_clock::now() + image_decode_time_limit;
    // Declared first, so every object below is released before COM may end on this thread.
    const ComApartment apartment(COINIT_MULTITHREADED);
    if (!apartment.usable())
        return cannot("COM does not start on this thread: " +
                      error_text(static_cast<unsigned long>(apartment.result())));

    Com<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      iid_of<IWICImagingFactory>(), factory.put_void());
    if (FAILED(result))
        return cannot("the system's image decoders are not available: " +
                      error_text(static_cast<unsigned long>(result)));
    Com<IWICStream> stream;
    if (FAILED(result = factory->CreateStream(stream.put()))) return cannot(result);
    // The stream only reads the caller's bytes, in place.
    if (FAILED(result = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                                     static_cast<DWORD>(bytes.size()))))
        return cannot(result);
    Com<IWICBitmapDecoder> decoder;
    const auto* codec = std::ranges::find(codecs, header->format, &Codec::format);
    if (FAILED(result = factory->CreateDecoder(*codec->container, nullptr, decoder.put())))
        return cannot(result);
    if (FAILED(result = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)))
        return cannot(result);
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(result = decoder->GetFrame(0, frame.put()))) return cannot(result);
    if (stop.stop_requested()) return stopped();

    UINT width = 0, height = 0;
    if (FAILED(result = frame->GetSize(&width, &height))) return cannot(result);
    if (auto fits = check_image_size(width, height); !fits) return std::unexpected(fits.error());

    // Blue-green-red with straight alpha is a target every Windows version converts to; the
    // red-first order came only with later versions of the component.
    Com<IWICFormatConverter> converter;
    if (FAILED(result = factory->CreateFormatConverter(converter.put()))) return cannot(result);
    if (FAILED(result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA,
                                              WICBitmapDitherTypeNone, nullptr, 0.0,
                                              WICBitmapPaletteTypeCustom)))
        return cannot(result);
    const std::size_t stride = std::size_t{width} * 4;
    std::vector<std::uint8_t> rgba(stride * height);
    // A band of rows at a time, so a page that goes stops the decoding within one band: the
    // codec decodes what each copy asks for.
    const auto band = static_cast<UINT>(std::max<std::size_t>(1, band_bytes / stride));
    for (UINT top = 0; top < height; top += band) {
        if (stop.stop_requested()) return stopped();
        if (std::chrono::steady_clock::now() >= deadline)
            return over_limit(std::string(image_decoding_too_long));
        const UINT rows = std::min(band, height - top);
        const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width),
                           static_cast<INT>(rows)};
        if (FAILED(result = converter->CopyPixels(&rect, static_cast<UINT>(stride),
                                                  static_cast<UINT>(stride * rows),
                                                  rgba.data() + stride * top)))
            return cannot(result);
    }
    for (std::size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
    return make_image(std::move(rgba), width, height);
}

}  // namespace windhover::win32
