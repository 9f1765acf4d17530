#pragma once
// The shape of the configuration file: for each record of windhover/config.hpp, its members in
// declaration order with the key the file uses and the kind of value. The emitter walks these
// tables, so a key missing here is an unknown key and a member missing here keeps its default.

#include <span>
#include <string_view>

namespace codegen {

enum class Kind {
    text,
    optional_text,
    flag,
    optional_flag,
    number,           // a double
    optional_number,  // a double, or absent
    unsigned32,
    signed32,
    text_list,  // a span of string_views
    choice,     // an enumerator named by a text
    optional_choice,
    color,         // "#rrggbb" or "#rrggbbaa", or absent
    object,        // a nested record
    object_list,   // a span of records
    header_map,    // a JSON object of texts, as HttpHeader pairs
    settings_map,  // a JSON object of any values, as ServiceSettings (name, JSON text)
};

struct Choice {
    std::string_view key;         // as written in the file
    std::string_view enumerator;  // the C++ value
};

struct Schema;

struct Field {
    std::string_view key;     // lower camel case, as written in the file
    std::string_view member;  // the C++ member
    Kind kind;
    bool required = false;
    const Schema* schema = nullptr;     // object, object_list
    std::span<const Choice> choices{};  // choice, optional_choice
};

struct Schema {
    std::string_view type;  // the C++ record type
    std::span<const Field> fields;
};

// The whole configuration file except its "package" section, as windhover::Config.
extern const Schema config_schema;

}  // namespace codegen
