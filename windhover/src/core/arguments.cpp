#include "windhover/arguments.hpp"

#include <cstdio>

namespace windhover::arguments {
namespace {

std::string whole(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string quoted_list(std::span<const std::string_view> names) {
    std::string text;
    for (const auto name : names) text += (text.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    return text;
}

}  // namespace

std::unexpected<Error> invalid(const Path& at, std::string_view expected) {
    return bad_argument("invalid argument \"" + at.text() + "\": expected " +
                        std::string(expected));
}

std::unexpected<Error> missing(const Path& at) {
    return bad_argument("missing argument \"" + at.text() + "\"");
}

std::unexpected<Error> unknown(const Path& at, std::string_view name,
                               std::span<const std::string_view> known) {
    const auto full = at.member(name).text();
    return bad_argument(
        "unknown argument \"" + full + "\"; " +
        (known.empty() ? std::string("it takes none") : "it takes " + quoted_list(known)));
}

std::string integer_range(double min, double max) {
    return "an integer from " + whole(min) + " to " + whole(max);
}

std::string number_range(double min, double max) {
    const bool low = std::isfinite(min), high = std::isfinite(max);
    if (low && high) return "a number from " + number(min) + " to " + number(max);
    if (low) return "a number of at least " + number(min);
    if (high) return "a number of at most " + number(max);
    return "a number";
}

std::string one_of(std::span<const std::string_view> names) {
    return "one of " + quoted_list(names);
}

}  // namespace windhover::arguments
