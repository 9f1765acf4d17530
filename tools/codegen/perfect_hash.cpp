#include "perfect_hash.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include <windhover/assets.hpp>

namespace codegen {
namespace {

using windhover::AssetIndex;

// Enough for any table the front-end folder could produce; a set that still fails needs a
// different seed rather than more tries.
constexpr std::uint32_t displacement_tries = 1u << 20;
constexpr std::uint64_t seed_tries = 64;

std::optional<PerfectHash> try_seed(std::span<const std::string> keys, std::uint64_t seed) {
    const std::size_t n = keys.size();
    std::vector<std::uint64_t> hashes(n);
    std::vector<std::vector<std::size_t>> buckets(n);
    for (std::size_t i = 0; i < n; ++i) {
        hashes[i] = AssetIndex::hash(seed, keys[i]);
        buckets[AssetIndex::bucket(hashes[i], n)].push_back(i);
    }

    std::vector<std::size_t> by_size(n);
    for (std::size_t b = 0; b < n; ++b) by_size[b] = b;
    std::ranges::stable_sort(by_size, [&](std::size_t a, std::size_t b) {
        return buckets[a].size() > buckets[b].size();
    });

    PerfectHash result{seed, std::vector<std::uint32_t>(n, 0), std::vector<std::size_t>(n, n)};
    std::vector<std::size_t> slots;
    for (const std::size_t b : by_size) {
        const auto& members = buckets[b];
        if (members.empty()) break;
        bool placed = false;
        for (std::uint32_t d = 0; d < displacement_tries && !placed; ++d) {
            slots.clear();
            for (const std::size_t key : members) {
                const std::size_t slot = AssetIndex::slot(hashes[key], d, n);
                if (result.order[slot] != n || std::ranges::find(slots, slot) != slots.end()) break;
                slots.push_back(slot);
            }
            if (slots.size() != members.size()) continue;
            for (std::size_t k = 0; k < members.size(); ++k) result.order[slots[k]] = members[k];
            result.displacement[b] = d;
            placed = true;
        }
        if (!placed) return std::nullopt;
    }
    return result;
}

}  // namespace

std::expected<PerfectHash, std::string> build_perfect_hash(std::span<const std::string> keys) {
    if (std::set<std::string_view>(keys.begin(), keys.end()).size() != keys.size())
        return std::unexpected("the asset keys are not unique");
    if (keys.empty()) return PerfectHash{};
    for (std::uint64_t seed = 0; seed < seed_tries; ++seed)
        if (auto found = try_seed(keys, seed)) return std::move(*found);
    return std::unexpected("no perfect hash found for " + std::to_string(keys.size()) +
                           " asset keys");
}

}  // namespace codegen
