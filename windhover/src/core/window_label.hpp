#pragma once
// A window's label names it to page script and to every command that targets it: two windows
// with one label would make those commands ambiguous, so a platform refuses the second.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "windhover/error.hpp"

namespace windhover {

// Refuses `label` when one of the open windows already has it.
[[nodiscard]] Expected<void> label_is_free(const std::vector<std::string>& open_windows,
                                           std::string_view label);

}  // namespace windhover
