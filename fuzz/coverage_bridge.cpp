// Coverage feedback for libFuzzer from code that g++ instruments.
//
// g++ (-fsanitize-coverage=trace-pc) calls __sanitizer_cov_trace_pc at every basic block; the
// libFuzzer runtime shipped for clang only counts clang's inline 8-bit counters and rejects
// trace-pc. So each call bumps one 8-bit counter, chosen by a hash of the call site's return
// address, in an array handed to libFuzzer as if it were a module's inline counters, with a
// matching table of the addresses seen. The comparison hooks of -fsanitize-coverage=trace-cmp
// are libFuzzer's own. The build weakens libFuzzer's rejecting trace-pc so this one is linked.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

constexpr unsigned slot_bits = 16;
constexpr std::size_t slot_count = std::size_t{1} << slot_bits;

// Laid out as libFuzzer reads a PC table: one (address, flags) pair per counter.
struct PcEntry {
    std::uintptr_t pc;
    std::uintptr_t flags;
};

alignas(64) std::uint8_t counters[slot_count];
PcEntry pcs[slot_count];

}  // namespace

extern "C" {

void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
void __sanitizer_cov_pcs_init(const std::uintptr_t* begin, const std::uintptr_t* end);

// Neither instrumented nor checked itself: it runs at every basic block of the code under test.
__attribute__((no_sanitize_coverage, no_sanitize_address, no_sanitize_undefined)) void
__sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    const std::size_t slot = (pc * 0x9e3779b97f4a7c15ull) >> (64 - slot_bits);
    ++counters[slot];
    pcs[slot].pc = pc;
}

// g++ also reports float and double comparisons, which libFuzzer has no hooks for; their bit
// patterns go to the integer hooks, so the comparison still yields hints.
void __sanitizer_cov_trace_cmp4(std::uint32_t a, std::uint32_t b);
void __sanitizer_cov_trace_cmp8(std::uint64_t a, std::uint64_t b);

__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float a, float b) {
    __sanitizer_cov_trace_cmp4(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b));
}

__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double a, double b) {
    __sanitizer_cov_trace_cmp8(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b));
}

}  // extern "C"

namespace {

// Before main, so libFuzzer sees the counters from its first run on, as it would a module's.
__attribute__((constructor, no_sanitize_coverage)) void register_counters() {
    __sanitizer_cov_8bit_counters_init(counters, counters + slot_count);
    __sanitizer_cov_pcs_init(reinterpret_cast<const std::uintptr_t*>(pcs),
                             reinterpret_cast<const std::uintptr_t*>(pcs + slot_count));
}

}  // namespace
