#include "core/argument_check.hpp"

#include <algorithm>

namespace windhover {

std::expected<void, std::string> check_argument_names(const nlohmann::json& args,
                                                      std::span<const std::string_view> known) {
    if (!args.is_object()) return std::unexpected(std::string("the arguments must be an object"));
    for (const auto& [name, value] : args.items()) {
        if (std::ranges::find(known, std::string_view(name)) != known.end()) continue;
        std::string takes;
        for (const auto k : known) takes += (takes.empty() ? "\"" : ", \"") + std::string(k) + "\"";
        return std::unexpected(
            "unknown argument \"" + name + "\"; " +
            (known.empty() ? std::string("it takes none") : "it takes " + takes));
    }
    return {};
}

}  // namespace windhover
