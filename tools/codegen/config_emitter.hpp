#pragma once
// Turns a JSON value into the C++ initialiser of the record its schema describes, checking
// every key and type on the way. Lists become constexpr arrays of their own, which the
// initialiser refers to by name.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config_schema.hpp"

namespace codegen {

class ConfigEmitter {
  public:
    // `prefix` starts the names of the arrays this emitter defines.
    explicit ConfigEmitter(std::string prefix) : prefix_(std::move(prefix)) {}

    // "{.member = value, ...}" for `value`, in the schema's member order; members the file does
    // not set are left out and keep their defaults. `path` names `value` in error texts
    // (empty for the file's top level). An unknown key, a missing required key or a value of
    // the wrong type is an error naming it.
    [[nodiscard]] std::expected<std::string, std::string> record(const Schema& schema,
                                                                 const nlohmann::json& value,
                                                                 const std::string& path,
                                                                 int depth = 0);

    // The arrays the initialisers refer to, each after the arrays it uses itself.
    [[nodiscard]] const std::string& definitions() const { return definitions_; }

  private:
    // The member's initialiser, or nothing for an optional member the file sets to null.
    std::expected<std::optional<std::string>, std::string> value(const Field& field,
                                                                 const nlohmann::json& json,
                                                                 const std::string& path,
                                                                 int depth);
    std::expected<std::string, std::string> list(const Field& field, const nlohmann::json& json,
                                                 const std::string& path);
    std::expected<std::string, std::string> map(const Field& field, const nlohmann::json& json,
                                                const std::string& path);
    // Defines a constexpr array and gives its name, or "{}" for no elements.
    std::string define(std::string_view type, const std::vector<std::string>& elements);

    std::string prefix_;
    int defined_ = 0;
    std::string definitions_;
};

}  // namespace codegen
