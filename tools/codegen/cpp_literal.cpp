#include "cpp_literal.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace codegen {
namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";

std::string octal_escape(unsigned char byte) {
    // Always three digits: a shorter escape could swallow a digit that follows it.
    return {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
            static_cast<char>('0' + (byte & 7))};
}

}  // namespace

std::string string_literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += octal_escape(byte);
        }
    }
    out += "\"sv";
    return out;
}

std::expected<std::string, std::string> double_literal(double value) {
    if (!std::isfinite(value)) return std::unexpected("a number that is not finite");
    std::array<char, 64> buffer{};
    // Without a format, to_chars writes the shortest text that reads back as the same value.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc{}) return std::unexpected("a number that cannot be written");
    std::string text(buffer.data(), end);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string byte_array(std::string_view name, std::span<const std::uint8_t> bytes) {
    std::string out = "constexpr std::uint8_t ";
    out += name;
    out += "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += i % 16 == 0 ? "\n    " : " ";
        out += "0x";
        out += hex_digits[bytes[i] >> 4];
        out += hex_digits[bytes[i] & 15];
        out += ',';
    }
    out += "\n};\n";
    return out;
}

}  // namespace codegen
