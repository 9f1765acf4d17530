#pragma once
// Building the asset table's minimal perfect hash (windhover::AssetIndex) over a fixed set of
// keys: n keys land on n distinct positions, found again with one hash each.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace codegen {

struct PerfectHash {
    std::uint64_t seed = 0;
    std::vector<std::uint32_t> displacement;  // one per bucket
    std::vector<std::size_t> order;           // order[position] = index of the key placed there
};

// Hash and displace: the keys are spread over as many buckets as keys; the fullest buckets are
// placed first, each with the smallest displacement that puts all its keys on free positions.
// The same keys always give the same result. Duplicate keys are an error.
[[nodiscard]] std::expected<PerfectHash, std::string> build_perfect_hash(
    std::span<const std::string> keys);

}  // namespace codegen
