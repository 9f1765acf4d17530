#pragma once
// Text page script receives must be well-formed UTF-8: JSON cannot carry anything else.

#include <string>
#include <string_view>

namespace windhover::files {

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequences.
[[nodiscard]] bool valid_utf8(std::string_view bytes);

}  // namespace windhover::files
