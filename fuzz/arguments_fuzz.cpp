// A call's arguments read through a command's field table, as the bridge reads every call from a
// page: whatever JSON comes, the read never crashes, refuses only as a bad argument that names
// what was wrong, and takes nothing the table does not name or bound.
//
// Input: JSON text, the arguments of one call.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "windhover/arguments.hpp"

namespace {

using nlohmann::json;

enum class Shade { light, dark };
constexpr windhover::Choice<Shade> shades[] = {{"light", Shade::light}, {"dark", Shade::dark}};
[[maybe_unused]] std::span<const windhover::Choice<Shade>> choices(Shade) {
    return shades;
}

struct Filter {
    std::string name;
    std::vector<std::string> extensions;
    static constexpr auto fields = windhover::fields(
        windhover::field("name", &Filter::name, {.max_bytes = 16}),
        windhover::field("extensions", &Filter::extensions, {.max_bytes = 4, .max_items = 3}));
};

struct Every {
    std::string path;
    std::uint8_t code = 1;  // left out, it stays
    std::optional<std::int64_t> offset;
    std::optional<double> x;
    bool flag = false;
    Shade shade = Shade::light;
    std::vector<Filter> filters;
    json payload;
    static constexpr auto fields = windhover::fields(
        windhover::field("path", &Every::path, {.max_bytes = 64}),
        windhover::defaulted("code", &Every::code, {.min = 1, .max = 200}),
        windhover::field("offset", &Every::offset), windhover::field("x", &Every::x),
        windhover::defaulted("flag", &Every::flag), windhover::defaulted("shade", &Every::shade),
        windhover::defaulted("filters", &Every::filters, {.max_items = 4}),
        windhover::defaulted("payload", &Every::payload));
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto args = json::parse(reinterpret_cast<const char*>(data),
                                  reinterpret_cast<const char*>(data) + size, nullptr, false);
    if (args.is_discarded()) return 0;
    const auto read = windhover::decode<Every>(args);
    if (!read) {
        if (read.error().kind != windhover::ErrorKind::bad_argument || read.error().message.empty())
            std::abort();
        return 0;
    }
    // What was taken lies within its table.
    if (!args.is_object() || read->path.size() > 64 || read->code < 1 || read->code > 200 ||
        read->filters.size() > 4)
        std::abort();
    for (const auto& filter : read->filters)
        if (filter.name.size() > 16 || filter.extensions.size() > 3) std::abort();
    if (read->x && !std::isfinite(*read->x)) std::abort();
    const auto known = windhover::arguments::names<Every>();
    for (const auto& [name, value] : args.items())
        if (std::ranges::find(known, std::string_view(name)) == known.end()) std::abort();
    return 0;
}
