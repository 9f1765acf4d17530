#include "exit_code.hpp"

#include <limits>

namespace windhover::process {

std::expected<std::int32_t, std::string> exit_code(const nlohmann::json& args) {
    const auto error = [] {
        return std::unexpected(
            std::string("invalid argument code: expected a signed 32-bit integer"));
    };
    const auto code = args.find("code");
    if (code == args.end()) return error();
    using limits = std::numeric_limits<std::int32_t>;
    if (code->is_number_unsigned()) {
        const auto value = code->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(limits::max())) return error();
        return static_cast<std::int32_t>(value);
    }
    if (code->is_number_integer()) {
        const auto value = code->get<std::int64_t>();
        if (value < limits::min() || value > limits::max()) return error();
        return static_cast<std::int32_t>(value);
    }
    return error();
}

}  // namespace windhover::process
