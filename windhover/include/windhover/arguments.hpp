#pragma once
// A command's arguments as a struct whose fields are named once, in a small table the bridge
// decodes every call with. Anything the table does not name, anything of the wrong type and
// anything out of its bounds is refused before the handler runs, with one wording for each:
//
//     struct Move {
//         std::string label;
//         std::optional<double> x;
//         std::vector<std::string> tags;
//         static constexpr auto fields = windhover::fields(
//             windhover::field("label", &Move::label, {.max_bytes = 256}),
//             windhover::field("x", &Move::x),
//             windhover::defaulted("tags", &Move::tags, {.max_items = 16}));
//     };
//
// A field is required unless its type is std::optional (absent reads as nothing) or it is
// `defaulted` (absent keeps the struct's own value). A JSON null reads as absent. Strings,
// booleans, integers (held to the field's type and bounds), numbers, lists, nested structs with
// fields of their own, enumerations with a `choices` table, and raw JSON values are read. The
// same table reads a service's settings.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "windhover/error.hpp"

namespace windhover {

// What a field accepts beyond its type. Each bound applies where it makes sense: bytes to
// strings (each string of a list too), items to lists, the range to integers and numbers.
struct Bounds {
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
    std::size_t max_items = std::numeric_limits<std::size_t>::max();
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
};

// One name of an enumeration as the page spells it.
template <class E>
struct Choice {
    std::string_view name;
    E value;
};

namespace arguments {

enum class Presence { required, defaulted };

template <class S, class T>
struct Field {
    std::string_view name;
    T S::*member;
    Bounds bounds;
    Presence presence;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_list : std::false_type {};
template <class T>
struct is_list<std::vector<T>> : std::true_type {};

// A struct read through a table of its own.
template <class T>
concept Described = requires {
    T::fields;
};

// An enumeration read by name; `choices(E{})` is found next to the enumeration.
template <class T>
concept Named = std::is_enum_v<T> && requires(T value) {
    { choices(value) } -> std::convertible_to<std::span<const Choice<T>>>;
};

// Where in the arguments a value sits, for the error: "options", "filters[2].name".
class Path {
  public:
    explicit Path(std::string text) : text_(std::move(text)) {}
    [[nodiscard]] Path member(std::string_view name) const {
        return Path(text_.empty() ? std::string(name) : text_ + "." + std::string(name));
    }
    [[nodiscard]] Path item(std::size_t index) const {
        return Path(text_ + "[" + std::to_string(index) + "]");
    }
    [[nodiscard]] const std::string& text() const { return text_; }

  private:
    std::string text_;
};

[[nodiscard]] std::unexpected<Error> invalid(const Path& at, std::string_view expected);
[[nodiscard]] std::unexpected<Error> missing(const Path& at);
[[nodiscard]] std::unexpected<Error> unknown(const Path& at, std::string_view name,
                                             std::span<const std::string_view> known);
[[nodiscard]] std::string integer_range(double min, double max);
[[nodiscard]] std::string number_range(double min, double max);
[[nodiscard]] std::string one_of(std::span<const std::string_view> names);

template <class T>
Expected<void> read(const nlohmann::json& value, const Path& at, const Bounds& bounds, T& out);

template <class S>
Expected<void> read_object(const nlohmann::json& value, const Path& at, S& out) {
    if (!value.is_object()) {
        if (at.text().empty()) return bad_argument("the arguments must be an object");
        return invalid(at, "an object");
    }
    return std::apply(
        [&](const auto&... field) -> Expected<void> {
            const std::string_view known[] = {field.name..., {}};
            const std::span names(known, sizeof...(field));
            for (const auto& [name, ignored] : value.items())
                if (std::ranges::find(names, std::string_view(name)) == names.end())
                    return unknown(at, name, names);
            const auto read_field = [&](const auto& field) -> Expected<void> {
                const auto it = value.find(field.name);
                auto& member = out.*(field.member);
                using Member = std::remove_cvref_t<decltype(member)>;
                if (it == value.end() || it->is_null()) {
                    if constexpr (is_optional<Member>::value) {
                        member.reset();
                        return {};
                    } else {
                        if (field.presence == Presence::defaulted) return {};
                        return missing(at.member(field.name));
                    }
                }
                return read(*it, at.member(field.name), field.bounds, member);
            };
            // Fields in table order; the first that fails is the one reported.
            Expected<void> result;
            (void)read_field;  // a command that takes no arguments has no field to read
            (void)(((result = read_field(field)).has_value() && ...));
            return result;
        },
        S::fields);
}

template <class T>
Expected<void> read(const nlohmann::json& value, const Path& at, const Bounds& bounds, T& out) {
    if constexpr (is_optional<T>::value) {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        typename T::value_type inner{};
        if (auto read_inner = read(value, at, bounds, inner); !read_inner) return read_inner;
        out = std::move(inner);
        return {};
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        out = value;
        return {};
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) return invalid(at, "a string");
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() > bounds.max_bytes)
            return invalid(at,
                           "a string of at most " + std::to_string(bounds.max_bytes) + " bytes");
        out = text;
        return {};
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) return invalid(at, "a boolean");
        out = value.get<bool>();
        return {};
    } else if constexpr (std::is_integral_v<T>) {
        // The field's own type bounds it as well as its table, so no value is ever cut short.
        // A long double holds every 64-bit integer exactly.
        using Wide = long double;
        const Wide low = std::max<Wide>(bounds.min, std::numeric_limits<T>::min());
        const Wide high = std::min<Wide>(bounds.max, std::numeric_limits<T>::max());
        Wide number = 0;
        if (value.is_number_unsigned())
            number = static_cast<Wide>(value.get<std::uint64_t>());
        else if (value.is_number_integer())
            number = static_cast<Wide>(value.get<std::int64_t>());
        if (!value.is_number_integer() || number < low || number > high)
            return invalid(at, integer_range(static_cast<double>(low), static_cast<double>(high)));
        out = static_cast<T>(number);
        return {};
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number()) return invalid(at, "a number");
        const auto number = value.get<double>();
        if (!std::isfinite(number) || number < bounds.min || number > bounds.max)
            return invalid(at, number_range(bounds.min, bounds.max));
        out = static_cast<T>(number);
        return {};
    } else if constexpr (Named<T>) {
        const std::span<const Choice<T>> table = choices(T{});
        if (value.is_string()) {
            for (const auto& choice : table)
                if (choice.name == value.get_ref<const std::string&>()) {
                    out = choice.value;
                    return {};
                }
        }
        std::vector<std::string_view> names;
        for (const auto& choice : table) names.push_back(choice.name);
        return invalid(at, one_of(names));
    } else if constexpr (is_list<T>::value) {
        if (!value.is_array()) return invalid(at, "a list");
        if (value.size() > bounds.max_items)
            return invalid(at, "a list of at most " + std::to_string(bounds.max_items) + " items");
        T list;
        list.reserve(value.size());
        // A list's bytes bound each of its strings; its items bound only the list itself.
        Bounds each = bounds;
        each.max_items = std::numeric_limits<std::size_t>::max();
        for (std::size_t i = 0; i < value.size(); ++i) {
            typename T::value_type item{};
            if (auto read_item = read(value[i], at.item(i), each, item); !read_item)
                return read_item;
            list.push_back(std::move(item));
        }
        out = std::move(list);
        return {};
    } else if constexpr (Described<T>) {
        return read_object(value, at, out);
    } else {
        static_assert(Described<T>,
                      "an argument is a string, boolean, integer, number, list, "
                      "enumeration with choices, JSON value or described struct");
    }
}

}  // namespace arguments

namespace arguments {

// The names `S::fields` gives its arguments, in table order.
template <Described S>
[[nodiscard]] std::vector<std::string_view> names() {
    return std::apply(
        [](const auto&... field) { return std::vector<std::string_view>{field.name...}; },
        S::fields);
}

}  // namespace arguments

// A field the call must name (or may leave out, when its type is std::optional).
template <class S, class T>
constexpr arguments::Field<S, T> field(std::string_view name, T S::*member, Bounds bounds = {}) {
    return {name, member, bounds, arguments::Presence::required};
}
// A field the call may leave out, the struct's own value standing for it.
template <class S, class T>
constexpr arguments::Field<S, T> defaulted(std::string_view name, T S::*member,
                                           Bounds bounds = {}) {
    return {name, member, bounds, arguments::Presence::defaulted};
}

template <class... F>
constexpr std::tuple<F...> fields(F... each) {
    return {each...};
}

// The arguments of a command that takes none.
struct NoArguments {
    static constexpr std::tuple<> fields{};
};

// `json` (always an object for a call) read through `S::fields`.
template <arguments::Described S>
[[nodiscard]] Expected<S> decode(const nlohmann::json& json) {
    S out{};
    if (auto read = arguments::read_object(json, arguments::Path(""), out); !read)
        return std::unexpected(std::move(read.error()));
    return out;
}

}  // namespace windhover
