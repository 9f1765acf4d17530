// Every page request decodes its asset afresh, so a lookup should cost about what decoding the
// stored stream costs on its own. Both run here on the application's real page: compare
// asset_lookup with raw_decode (one-shot decoder into a buffer already of the decoded size,
// which the lookup cannot know). missing_key is the cost of finding that a key is absent.

#include <benchmark/benchmark.h>

#include <brotli/decode.h>

#include <cstdint>
#include <vector>

#include "context.hpp"

namespace {

const windhover::AssetTable& table() {
    static const windhover::AssetTable built = [] {
        auto context = kestrava::build_context();
        return context ? context->assets : windhover::AssetTable{};
    }();
    return built;
}

void asset_lookup(benchmark::State& state) {
    const auto page = table().get("/index.html");
    if (!page) return state.SkipWithError("no page in the asset table");
    for (auto _ : state) {
        auto decoded = table().get("/index.html");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->size()));
}
BENCHMARK(asset_lookup);

void raw_decode(benchmark::State& state) {
    const auto page = table().get("/index.html");
    if (!page || table().entries().empty())
        return state.SkipWithError("no page in the asset table");
    const auto stream = table().entries().front().brotli;
    for (auto _ : state) {
        std::vector<std::uint8_t> out(page->size());
        std::size_t size = out.size();
        const auto result =
            BrotliDecoderDecompress(stream.size(), stream.data(), &size, out.data());
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->size()));
}
BENCHMARK(raw_decode);

void missing_key(benchmark::State& state) {
    for (auto _ : state) {
        auto decoded = table().get("/Index.html");
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(missing_key);

}  // namespace

BENCHMARK_MAIN();
