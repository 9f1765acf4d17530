#include "windhover/assets.hpp"

#include <brotli/decode.h>

#include <memory>

namespace windhover {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// Decodes one whole stream. Anything short of a complete stream that ends exactly where the
// stored bytes end (damage, a cut, trailing bytes) gives nothing, never a partial file.
std::optional<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> stream) {
    const Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) throw std::bad_alloc();

    std::vector<std::uint8_t> out(stream.size());
    std::size_t written = 0;
    const std::uint8_t* next_in = stream.data();
    std::size_t avail_in = stream.size();
    for (;;) {
        if (written == out.size()) out.resize(out.empty() ? 64 : out.size() * 2);
        std::uint8_t* next_out = out.data() + written;
        std::size_t avail_out = out.size() - written;
        const auto result = BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in,
                                                          &avail_out, &next_out, nullptr);
        written = out.size() - avail_out;
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            if (avail_in != 0) return std::nullopt;
            out.resize(written);
            return out;
        }
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
    }
}

}  // namespace

const AssetEntry* AssetTable::find(std::string_view key) const {
    if (!data_ || data_->entries.empty() || data_->index.displacement.empty()) return nullptr;
    const auto& entry = data_->entries[data_->index.candidate(key, data_->entries.size())];
    return entry.key == key ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (!entry) return std::nullopt;
    return decode(entry->brotli);
}

std::span<const AssetEntry> AssetTable::entries() const {
    return data_ ? data_->entries : std::span<const AssetEntry>{};
}

std::vector<std::string_view> AssetTable::csp_hashes(std::string_view page_key) const {
    if (!data_) return {};
    std::vector<std::string_view> hashes(data_->global_hashes.begin(), data_->global_hashes.end());
    for (const auto& page : data_->page_hashes)
        if (page.key == page_key)
            hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
    return hashes;
}

}  // namespace windhover
