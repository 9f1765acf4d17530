#include "package_source.hpp"

#include <algorithm>
#include <string_view>

#include "cpp_literal.hpp"

namespace codegen {
namespace {

using nlohmann::json;

constexpr std::string_view section = "package";
constexpr std::string_view text_keys[] = {"description", "internalName"};
constexpr std::string_view authors_key = "authors";
// The package is named and versioned as the product.
constexpr std::string_view identity_keys[] = {"productName", "version"};

std::string at(std::string_view key) {
    return "\"" + std::string(section) + "." + std::string(key) + "\"";
}

std::expected<std::string, std::string> joined_authors(const json& authors) {
    if (!authors.is_array() || authors.empty())
        return std::unexpected(at(authors_key) + " must be a list of one or more names");
    std::string joined;
    for (const auto& name : authors) {
        if (!name.is_string() || name.get<std::string>().empty())
            return std::unexpected(at(authors_key) + " must hold names, each a non-empty text");
        const auto text = name.get<std::string>();
        if (text.find(':') != std::string::npos)
            return std::unexpected(at(authors_key) + " has a name with ':', which joins the names");
        joined += (joined.empty() ? "" : ":") + text;
    }
    return joined;
}

}  // namespace

std::expected<std::string, std::string> emit_package_source(const json& config) {
    const auto found = config.find(section);
    if (found == config.end())
        return std::unexpected("missing key \"" + std::string(section) + "\"");
    const json& package = *found;
    if (!package.is_object())
        return std::unexpected("\"" + std::string(section) + "\" must be an object");
    for (const auto& [key, _] : package.items()) {
        const bool known =
            key == authors_key || std::ranges::find(text_keys, key) != std::end(text_keys);
        if (!known) return std::unexpected("unknown key " + at(key));
    }
    for (const auto key : {authors_key, text_keys[0], text_keys[1]})
        if (!package.contains(key)) return std::unexpected("missing key " + at(key));
    for (const auto key : text_keys)
        if (!package.at(key).is_string()) return std::unexpected(at(key) + " must be a text");

    for (const auto key : identity_keys)
        if (!config.contains(key) || !config.at(key).is_string())
            return std::unexpected("\"" + std::string(key) + "\" must be a text");

    const auto authors = joined_authors(package.at(authors_key));
    if (!authors) return std::unexpected(authors.error());
    return "{\n    .name = " + string_literal(config.at(identity_keys[0]).get<std::string>()) +
           ",\n    .version = " + string_literal(config.at(identity_keys[1]).get<std::string>()) +
           ",\n    .authors = " + string_literal(*authors) +
           ",\n    .description = " + string_literal(package.at("description").get<std::string>()) +
           ",\n    .internal_name = " +
           string_literal(package.at("internalName").get<std::string>()) + ",\n}";
}

std::vector<PackageKey> package_keys() {
    std::vector<PackageKey> keys{{authors_key, "list of one or more names, none holding `:`"}};
    for (const auto key : text_keys) keys.push_back({key, "text"});
    return keys;
}

}  // namespace codegen
