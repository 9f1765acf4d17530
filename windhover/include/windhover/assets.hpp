#pragma once
// The front-end files compiled into the executable, each one Brotli stream. The table borrows
// its keys and bytes from constant data; only a lookup's decoded bytes are allocated.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace windhover {

struct AssetEntry {
    std::string_view key;  // "/" + path inside the front-end folder
    std::span<const std::uint8_t> brotli;
};

// A minimal perfect hash over the keys, generated at build time: slot = seeds[h(key) % size]
// picks the single candidate entry; one hash and one comparison find a key.
struct AssetIndex {
    std::uint64_t hash_seed = 0;
    std::span<const std::uint32_t> displacement;  // one per bucket
};

struct AssetTableData {
    std::span<const AssetEntry> entries;
    AssetIndex index;
    std::span<const std::string_view> global_hashes;
    std::span<const std::pair<std::string_view, std::span<const std::string_view>>> page_hashes;
};

class AssetTable {
public:
    constexpr AssetTable() = default;
    constexpr explicit AssetTable(const AssetTableData& data) : data_(&data) {}

    // Called once by the shell with the running application; the table needs nothing from it.
    void setup() const {}

    // The decoded file under `key` (exact bytes, leading "/"), or nothing for a missing key or a
    // stream that does not decode whole.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

    // (key, still-compressed bytes) in table order, borrowed from the table.
    [[nodiscard]] std::span<const AssetEntry> entries() const;

    // The content-security-policy hashes for a page: the global list, then the page's own.
    [[nodiscard]] std::vector<std::string_view> csp_hashes(std::string_view page_key) const;

private:
    [[nodiscard]] const AssetEntry* find(std::string_view key) const;

    const AssetTableData* data_ = nullptr;
};

}  // namespace windhover
