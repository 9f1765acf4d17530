// The access decision runs before every command page script sends, so it should cost about what
// a plain hash-map lookup of the command name costs. Both run here, on the application's real
// capability set, over every granted name in turn; compare authorize_call with the lookup.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "context.hpp"
#include "windhover/capability_data.hpp"

namespace {

struct Fixture {
    windhover::Authority authority;
    std::vector<std::string> names;  // every granted full command name
    std::unordered_map<std::string, std::vector<windhover::Grant>> plain;
};

const Fixture& fixture() {
    static const Fixture built = [] {
        Fixture f;
        auto context = kestrava::build_context();
        if (!context) return f;
        f.authority = std::move(context->capabilities);
        for (const auto& entry : f.authority.source()->allowed) {
            f.names.emplace_back(entry.command);
            f.plain[std::string(entry.command)] = {windhover::Grant{}};
        }
        return f;
    }();
    return built;
}

const windhover::Caller main_window{.window = "main", .webview = "main"};

void plain_map_lookup(benchmark::State& state) {
    const auto& f = fixture();
    if (f.names.empty()) return state.SkipWithError("no capability set");
    std::size_t i = 0;
    for (auto _ : state) {
        const auto found = f.plain.find(f.names[i]);
        benchmark::DoNotOptimize(found);
        i = i + 1 == f.names.size() ? 0 : i + 1;
    }
}
BENCHMARK(plain_map_lookup);

void authorize_call(benchmark::State& state) {
    const auto& f = fixture();
    if (f.names.empty()) return state.SkipWithError("no capability set");
    std::size_t i = 0;
    for (auto _ : state) {
        auto decision = f.authority.authorize_call(f.names[i], main_window);
        benchmark::DoNotOptimize(decision);
        i = i + 1 == f.names.size() ? 0 : i + 1;
    }
}
BENCHMARK(authorize_call);

void authorize_call_refused(benchmark::State& state) {
    const auto& f = fixture();
    if (f.names.empty()) return state.SkipWithError("no capability set");
    const windhover::Caller other{.window = "editor", .webview = "editor"};
    std::size_t i = 0;
    for (auto _ : state) {
        auto decision = f.authority.authorize_call(f.names[i], other);
        benchmark::DoNotOptimize(decision);
        i = i + 1 == f.names.size() ? 0 : i + 1;
    }
}
BENCHMARK(authorize_call_refused);

}  // namespace

BENCHMARK_MAIN();
