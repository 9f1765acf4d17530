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
    std::string_view key{};  // "/" + path inside the front-end folder
    std::span<const std::uint8_t> brotli{};
};

// A minimal perfect hash over the keys, generated at build time. One hash of the key picks a
// bucket; the bucket's displacement turns the same hash into the entry's position, so a lookup
// is one hash and one comparison with the single candidate. The build step and the lookup
// share these functions, so they cannot disagree.
struct AssetIndex {
    std::uint64_t hash_seed = 0;
    std::span<const std::uint32_t> displacement{};  // one per bucket

    // FNV-1a over the key's bytes, finished with an avalanche so that every bit of the result
    // depends on every byte (FNV alone leaves the low bits weak for a modulus).
    [[nodiscard]] static constexpr std::uint64_t hash(std::uint64_t seed, std::string_view key) {
        std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
        for (const char c : key) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ULL;
        }
        return mix(h);
    }

    [[nodiscard]] static constexpr std::size_t bucket(std::uint64_t hash, std::size_t buckets) {
        return static_cast<std::size_t>(hash % buckets);
    }

    [[nodiscard]] static constexpr std::size_t slot(std::uint64_t hash, std::uint32_t displacement,
                                                    std::size_t entries) {
        return static_cast<std::size_t>(mix(hash ^ (displacement * 0xff51afd7ed558ccdULL)) %
                                        entries);
    }

    // The only position where `key` can sit among `entries` entries.
    [[nodiscard]] constexpr std::size_t candidate(std::string_view key, std::size_t entries) const {
        const std::uint64_t h = hash(hash_seed, key);
        return slot(h, displacement[bucket(h, displacement.size())], entries);
    }

  private:
    // The 64-bit finaliser of MurmurHash3.
    static constexpr std::uint64_t mix(std::uint64_t h) {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }
};

// The content-security-policy hashes of one page.
struct PageHashes {
    std::string_view key{};
    std::span<const std::string_view> hashes{};
};

struct AssetTableData {
    std::span<const AssetEntry> entries{};  // in the index's order
    AssetIndex index{};
    std::span<const std::string_view> global_hashes{};
    std::span<const PageHashes> page_hashes{};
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
