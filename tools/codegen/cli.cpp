#include "cli.hpp"

#include <algorithm>
#include <cctype>
#include <variant>

namespace codegen {
namespace {

using Single = std::string Options::*;
using Path = std::filesystem::path Options::*;
using List = std::vector<std::filesystem::path> Options::*;
using Switch = bool Options::*;

struct Option {
    std::string_view flag;
    std::variant<Path, List, Single, Switch> target;
    bool required;
    std::string_view value;
    std::string_view meaning;
};

constexpr std::string_view targets[] = {"linux", "windows"};

const Option options[] = {
    {"--config", &Options::config, true, "<file>",
     "the application's configuration (JSON); relative paths in it are read from its folder"},
    {"--capabilities", &Options::capabilities, false, "<files...>",
     "the capability files: which windows may call which commands"},
    {"--manifests", &Options::manifests, false, "<files...>",
     "the permission manifests of the shell's and the linked services' commands"},
    {"--window-icon", &Options::window_icon, false, "<png>",
     "the windows' icon; without it the platform's default is shown"},
    {"--frontend", &Options::frontend, false, "<folder>",
     "the page's files, served as the app's own content; default: build.frontendDist"},
    {"--target", &Options::target, true, "linux|windows",
     "the platform built for: keys and commands it cannot honour stop the build"},
    {"--namespace", &Options::name_space, true, "<ns>",
     "the C++ namespace of build_context(), such as \"hello\" or \"a::b\""},
    {"--output", &Options::output, true, "<file>", "the generated C++ source"},
    {"--header", &Options::header, false, "<file>",
     "also write a header declaring build_context() in that namespace"},
    {"--config-keys", &Options::config_keys, false, "",
     "print the reference of the configuration's keys (Markdown) and stop"},
    {"--help", &Options::help, false, "", "print this text and stop"},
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
            return std::unexpected("unknown argument \"" + std::string(flag) +
                                   "\" (--help lists the options)");
        if (std::ranges::find(seen, flag) != seen.end())
            return std::unexpected(std::string(flag) + " is given twice");
        seen.push_back(flag);

        std::vector<std::string_view> values;
        while (i < arguments.size() && !is_flag(arguments[i])) values.push_back(arguments[i++]);

        if (const auto* list = std::get_if<List>(&option->target)) {
            for (const auto value : values) (result.*(*list)).emplace_back(value);
            continue;
        }
        if (const auto* on = std::get_if<Switch>(&option->target)) {
            if (!values.empty()) return std::unexpected(std::string(flag) + " takes no value");
            result.*(*on) = true;
            continue;
        }
        if (values.size() != 1)
            return std::unexpected(std::string(flag) + " takes exactly one value");
        if (const auto* path = std::get_if<Path>(&option->target))
            result.*(*path) = values.front();
        else
            result.*std::get<Single>(option->target) = values.front();
    }
    if (result.help || result.config_keys) return result;

    for (const auto& option : options)
        if (option.required && std::ranges::find(seen, option.flag) == seen.end())
            return std::unexpected(std::string(option.flag) + " is required");
    if (std::ranges::find(targets, result.target) == std::end(targets))
        return std::unexpected("--target must be linux or windows, not \"" + result.target + "\"");
    if (!valid_namespace(result.name_space))
        return std::unexpected("--namespace \"" + result.name_space +
                               "\" is not a C++ namespace name");
    return result;
}

std::string usage() {
    std::string text =
        "usage: windhover-codegen --config <file> --target linux|windows --namespace <ns>\n"
        "                         --output <file> [options]\n"
        "Turns an application's configuration, capability files, permission manifests, page\n"
        "files and window icon into one C++ source of constant data defining build_context().\n"
        "\n";
    for (const auto& option : options) {
        std::string left = "  " + std::string(option.flag);
        if (!option.value.empty()) left += " " + std::string(option.value);
        if (left.size() < 30) left.resize(30, ' ');
        text += left + " " + std::string(option.meaning);
        if (option.required) text += " (required)";
        text += "\n";
    }
    return text;
}

}  // namespace codegen
