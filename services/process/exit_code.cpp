#include "exit_code.hpp"

namespace windhover::process {

std::expected<std::uint8_t, std::string> exit_code(const nlohmann::json& args) {
    constexpr std::int64_t highest = 255;
    const auto code = args.find("code");
    // Integral JSON numbers only: the parser keeps non-negative ones unsigned, others signed.
    if (code != args.end() && code->is_number_unsigned()) {
        const auto value = code->get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(highest)) return static_cast<std::uint8_t>(value);
    } else if (code != args.end() && code->is_number_integer()) {
        const auto value = code->get<std::int64_t>();
        if (value >= 0 && value <= highest) return static_cast<std::uint8_t>(value);
    }
    return std::unexpected(
        std::string("invalid argument code: expected an exit status from 0 to 255"));
}

}  // namespace windhover::process
