#pragma once
// How long a string comes out as JSON text, known before the text is written: quotes and
// backslashes take two bytes, a control character two or six ("\n", "\u0000"), so a string of
// control characters becomes six times its size.

#include <cstddef>
#include <string_view>

namespace windhover {

// The bytes `encode_json` writes for `text` as a JSON string, quotes included: exact for
// well-formed UTF-8, and never less for text that is not (each of its ill-formed bytes may
// become a three-byte U+FFFD).
[[nodiscard]] std::size_t json_string_size(std::string_view text);

}  // namespace windhover
