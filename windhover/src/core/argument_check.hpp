#pragma once
// A call's arguments held to the names its command takes.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace windhover {

// Nothing for arguments that are an object naming only `known` ones; else what is wrong.
[[nodiscard]] std::expected<void, std::string> check_argument_names(
    const nlohmann::json& args, std::span<const std::string_view> known);

}  // namespace windhover
