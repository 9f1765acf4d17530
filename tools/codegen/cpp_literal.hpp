#pragma once
// Writing values as C++ source text. Everything the build step writes goes through here, so the
// generated file is the same bytes for the same inputs, whatever the locale.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace codegen {

// A std::string_view literal ("..."sv). Bytes outside printable ASCII are written as octal
// escapes, so the text survives any source encoding and may hold any byte, NUL included.
[[nodiscard]] std::string string_literal(std::string_view text);

// The shortest text that reads back as exactly `value`, always with a decimal point or
// exponent so that it is a floating-point literal. Infinity and NaN have no literal.
[[nodiscard]] std::expected<std::string, std::string> double_literal(double value);

// "constexpr std::uint8_t <name>[] = {...};" with sixteen bytes a line; `bytes` must not be
// empty, as C++ has no empty array.
[[nodiscard]] std::string byte_array(std::string_view name, std::span<const std::uint8_t> bytes);

}  // namespace codegen
