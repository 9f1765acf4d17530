#include "config_emitter.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "cpp_literal.hpp"

namespace codegen {
namespace {

using nlohmann::json;

std::string child(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string indent(int depth) {
    return std::string(static_cast<std::size_t>(depth) * 4, ' ');
}

std::string element(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::unexpected<std::string> wrong_type(const std::string& path, std::string_view expected,
                                        const json& found) {
    return std::unexpected("\"" + path + "\" must be " + std::string(expected) + " (found " +
                           found.type_name() + ")");
}

bool is_optional(Kind kind) {
    constexpr Kind optional_kinds[] = {Kind::optional_text, Kind::optional_flag,
                                       Kind::optional_number, Kind::optional_choice, Kind::color};
    return std::ranges::find(optional_kinds, kind) != std::end(optional_kinds);
}

std::expected<std::string, std::string> whole_number(const json& value, const std::string& path,
                                                     std::int64_t low, std::int64_t high) {
    const auto range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    if (!value.is_number_integer()) return wrong_type(path, range, value);
    const bool fits = value.is_number_unsigned()
                          ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high)
                          : value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
    if (!fits) return std::unexpected("\"" + path + "\" must be " + range);
    return value.dump();
}

std::expected<std::string, std::string> choice(const Field& field, const json& value,
                                               const std::string& path) {
    std::string names;
    for (const auto& option : field.choices) {
        if (value.is_string() && value.get<std::string>() == option.key)
            return std::string(option.enumerator);
        names += (names.empty() ? "\"" : ", \"") + std::string(option.key) + "\"";
    }
    return std::unexpected("\"" + path + "\" must be one of " + names);
}

// "#rrggbb" or "#rrggbbaa"; without alpha the colour is opaque.
std::expected<std::string, std::string> color(const json& value, const std::string& path) {
    const auto fail =
        std::unexpected("\"" + path + "\" must be a colour \"#rrggbb\" or \"#rrggbbaa\"");
    if (!value.is_string()) return fail;
    const auto text = value.get<std::string>();
    if ((text.size() != 7 && text.size() != 9) || text.front() != '#') return fail;
    std::string channels[4] = {"", "", "", "255"};
    for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const auto pair = text.substr(i, 2);
        if (!std::ranges::all_of(
                pair, [](char d) { return std::isxdigit(static_cast<unsigned char>(d)); }))
            return fail;
        channels[c] = std::to_string(std::stoi(pair, nullptr, 16));
    }
    return "windhover::Color{" + channels[0] + ", " + channels[1] + ", " + channels[2] + ", " +
           channels[3] + "}";
}

}  // namespace

std::expected<std::string, std::string> ConfigEmitter::record(const Schema& schema,
                                                              const json& value,
                                                              const std::string& path, int depth) {
    if (!value.is_object())
        return wrong_type(path.empty() ? "the configuration" : path, "an object", value);
    for (const auto& [key, _] : value.items()) {
        const bool known =
            std::ranges::any_of(schema.fields, [&](const Field& f) { return f.key == key; });
        if (!known) return std::unexpected("unknown key \"" + child(path, key) + "\"");
    }

    std::string out = "{";
    for (const auto& field : schema.fields) {
        const auto at = child(path, field.key);
        const auto found = value.find(field.key);
        if (found == value.end()) {
            if (field.required) return std::unexpected("missing key \"" + at + "\"");
            continue;
        }
        const auto text = this->value(field, *found, at, depth + 1);
        if (!text) return std::unexpected(text.error());
        if (!*text) continue;
        out += "\n" + indent(depth + 1) + "." + std::string(field.member) + " = " + **text + ",";
    }
    return out == "{" ? "{}" : out + "\n" + indent(depth) + "}";
}

std::expected<std::optional<std::string>, std::string> ConfigEmitter::value(const Field& field,
                                                                            const json& json,
                                                                            const std::string& path,
                                                                            int depth) {
    if (json.is_null() && is_optional(field.kind)) return std::nullopt;
    switch (field.kind) {
        case Kind::text:
        case Kind::optional_text:
            if (!json.is_string()) return wrong_type(path, "a text", json);
            return string_literal(json.get<std::string>());
        case Kind::flag:
        case Kind::optional_flag:
            if (!json.is_boolean()) return wrong_type(path, "true or false", json);
            return json.get<bool>() ? "true" : "false";
        case Kind::number:
        case Kind::optional_number: {
            if (!json.is_number()) return wrong_type(path, "a number", json);
            auto text = double_literal(json.get<double>());
            if (!text) return std::unexpected("\"" + path + "\" is " + text.error());
            return *text;
        }
        case Kind::unsigned32:
            return whole_number(json, path, 0, std::numeric_limits<std::uint32_t>::max());
        case Kind::signed32:
            return whole_number(json, path, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max());
        case Kind::choice:
        case Kind::optional_choice:
            return choice(field, json, path);
        case Kind::color:
            return color(json, path);
        case Kind::object:
            return record(*field.schema, json, path, depth);
        case Kind::text_list:
        case Kind::object_list:
            return list(field, json, path);
        case Kind::header_map:
        case Kind::settings_map:
            return map(field, json, path);
    }
    return std::unexpected("\"" + path + "\" has a kind the build step does not know");
}

std::expected<std::string, std::string> ConfigEmitter::list(const Field& field, const json& json,
                                                            const std::string& path) {
    const bool of_text = field.kind == Kind::text_list;
    if (!json.is_array())
        return wrong_type(path, of_text ? "a list of texts" : "a list of objects", json);
    std::vector<std::string> elements;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto at = element(path, i);
        if (of_text && !json[i].is_string()) return wrong_type(at, "a text", json[i]);
        auto text = of_text ? std::expected<std::string, std::string>(
                                  string_literal(json[i].get<std::string>()))
                            : record(*field.schema, json[i], at, 1);
        if (!text) return text;
        elements.push_back(std::move(*text));
    }
    return define(of_text ? "std::string_view" : field.schema->type, elements);
}

std::expected<std::string, std::string> ConfigEmitter::map(const Field& field, const json& json,
                                                           const std::string& path) {
    const bool headers = field.kind == Kind::header_map;
    if (!json.is_object()) return wrong_type(path, "an object", json);
    std::vector<std::string> elements;
    // JSON objects iterate in key order, so the array is the same for the same file.
    for (const auto& [key, value] : json.items()) {
        if (headers && !value.is_string()) return wrong_type(child(path, key), "a text", value);
        const auto text = headers ? value.get<std::string>() : value.dump();
        elements.push_back("{" + string_literal(key) + ", " + string_literal(text) + "}");
    }
    return define(headers ? "windhover::HttpHeader" : "windhover::ServiceSettings", elements);
}

std::string ConfigEmitter::define(std::string_view type, const std::vector<std::string>& elements) {
    if (elements.empty()) return "{}";
    const auto name = prefix_ + std::to_string(defined_++);
    definitions_ += "constexpr " + std::string(type) + " " + name + "[] = {";
    for (const auto& e : elements) definitions_ += "\n    " + e + ",";
    definitions_ += "\n};\n";
    return name;
}

}  // namespace codegen
