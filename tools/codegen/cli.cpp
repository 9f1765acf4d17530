#include "cli.hpp"

#include <algorithm>
#include <cctype>
#include <variant>

namespace codegen {
namespace {

using Single = std::string Options::*;
using Path = std::filesystem::path Options::*;
using List = std::vector<std::filesystem::path> Options::*;

struct Option {
    std::string_view flag;
    std::variant<Path, List, Single> target;
};

constexpr std::string_view targets[] = {"linux", "windows"};

const Option options[] = {
    {"--config", &Options::config},       {"--capabilities", &Options::capabilities},
    {"--manifests", &Options::manifests}, {"--window-icon", &Options::window_icon},
    {"--target", &Options::target},       {"--namespace", &Options::name_space},
    {"--output", &Options::output},
};

bool is_flag(std::string_view argument) {
    return argument.starts_with("--");
}

// One or more C++ identifiers joined by "::".
bool valid_namespace(std::string_view text) {
    for (;;) {
        const auto end = text.find("::");
        const auto part = text.substr(0, end);
        const bool identifier = !part.empty() &&
                                !std::isdigit(static_cast<unsigned char>(part.front())) &&
                                std::ranges::all_of(part, [](char c) {
                                    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                                });
        if (!identifier) return false;
        if (end == std::string_view::npos) return true;
        text.remove_prefix(end + 2);
    }
}

}  // namespace

std::expected<Options, std::string> parse_arguments(std::span<const std::string_view> arguments) {
    Options result;
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; i < arguments.size();) {
        const auto flag = arguments[i++];
        const auto option = std::ranges::find(options, flag, &Option::flag);
        if (option == std::end(options))
            return std::unexpected("unknown argument \"" + std::string(flag) + "\"");
        if (std::ranges::find(seen, flag) != seen.end())
            return std::unexpected(std::string(flag) + " is given twice");
        seen.push_back(flag);

        std::vector<std::string_view> values;
        while (i < arguments.size() && !is_flag(arguments[i])) values.push_back(arguments[i++]);

        if (const auto* list = std::get_if<List>(&option->target)) {
            for (const auto value : values) (result.*(*list)).emplace_back(value);
            continue;
        }
        if (values.size() != 1)
            return std::unexpected(std::string(flag) + " takes exactly one value");
        if (const auto* path = std::get_if<Path>(&option->target))
            result.*(*path) = values.front();
        else
            result.*std::get<Single>(option->target) = values.front();
    }

    for (const auto& option : options)
        if (!std::holds_alternative<List>(option.target) &&
            std::ranges::find(seen, option.flag) == seen.end())
            return std::unexpected(std::string(option.flag) + " is required");
    if (std::ranges::find(targets, result.target) == std::end(targets))
        return std::unexpected("--target must be linux or windows, not \"" + result.target + "\"");
    if (!valid_namespace(result.name_space))
        return std::unexpected("--namespace \"" + result.name_space +
                               "\" is not a C++ namespace name");
    return result;
}

}  // namespace codegen
