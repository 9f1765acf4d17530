#pragma once
// Reading a call's JSON arguments, with an error that names what is missing or wrong.

#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace windhover::args {

// The argument `name` as a T: a string, a bool, or an integer within T's range.
template <class T>
[[nodiscard]] std::expected<T, std::string> get(const nlohmann::json& args, std::string_view name) {
    const auto it = args.find(name);
    const auto wrong = [&](std::string_view what) {
        return std::unexpected("argument \"" + std::string(name) + "\" must be " +
                               std::string(what));
    };
    if (it == args.end() || it->is_null())
        return std::unexpected("missing argument \"" + std::string(name) + "\"");
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) return wrong("a string");
        return it->template get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return wrong("a boolean");
        return it->template get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (it->is_number_unsigned()) {
            const auto value = it->template get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return wrong("in range");
            return static_cast<T>(value);
        }
        if (!it->is_number_integer()) return wrong("an integer");
        const auto value = it->template get<std::int64_t>();
        if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (value > 0 && static_cast<std::uint64_t>(value) >
                              static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
            return wrong("in range");
        return static_cast<T>(value);
    } else {
        static_assert(std::is_same_v<T, std::string>,
                      "arguments are strings, booleans or integers");
    }
}

// Like get, but an absent argument gives `fallback`.
template <class T>
[[nodiscard]] std::expected<T, std::string> get_or(const nlohmann::json& args,
                                                   std::string_view name, T fallback) {
    const auto it = args.find(name);
    if (it == args.end() || it->is_null()) return fallback;
    return get<T>(args, name);
}

}  // namespace windhover::args
