#pragma once
// Semantic versions: the package's version is held as numbers, parsed once from its text.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "windhover/error.hpp"

namespace windhover {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;

    friend bool operator==(const SemVer&, const SemVer&) = default;
};

// "MAJOR.MINOR.PATCH[-pre][+build]"; an error says what is wrong with the text.
[[nodiscard]] Expected<SemVer> parse_semver(std::string_view text);

}  // namespace windhover
