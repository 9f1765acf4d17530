#pragma once
// The texts of the command bridge: a call's arguments (or, for a transport that carries a call as
// one text, the whole call) and the JSON of answers. Bytes never travel inside JSON: a transport
// carries them raw beside the text.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "windhover/error.hpp"

namespace windhover::bridge {

// Past these a message is refused before it is parsed, so no page can make the shell spend
// unbounded memory or recursion on one call.
inline constexpr std::size_t max_message_bytes = std::size_t{16} << 20;
inline constexpr std::size_t max_nesting = 64;
// Past this a call's arguments are refused before they are decoded: what they would take in
// memory once decoded, which for dense JSON ("[{},{},...]") is some thirty times their text.
inline constexpr std::size_t max_decoded_args_bytes = std::size_t{64} << 20;

struct Request {
    std::string key;
    std::string command;  // the full name, "plugin:<service>|<command>"
    nlohmann::json args;  // always an object
};

// Decodes one call. The error says what is wrong and is sent back to the page as is.
[[nodiscard]] Expected<Request> decode_request(std::string_view message);

// Decodes a call's arguments: the JSON text of an object, or empty for none.
[[nodiscard]] Expected<nlohmann::json> decode_args(std::string_view text);

// What the arguments' JSON takes in memory once decoded, an upper bound counted while the text is
// scanned, without building anything. Counting stops once past `limit` (the result is then above
// it), and at text that is not JSON or is nested too deeply: decoding it says what is wrong.
[[nodiscard]] std::size_t decoded_size(std::string_view text, std::size_t limit);

struct CommandName {
    std::string_view service;
    std::string_view command;
};

// "plugin:fs|read_file" -> {"fs", "read_file"}; nothing for a name of another shape.
[[nodiscard]] Expected<CommandName> split_command(std::string_view full_name);

// A value as JSON text; invalid UTF-8 in a string is replaced, so the text is always valid.
[[nodiscard]] std::string encode_json(const nlohmann::json& value);

// Reply texts.
[[nodiscard]] std::string encode_value(const nlohmann::json& value);
[[nodiscard]] std::string encode_error(std::string_view message);

}  // namespace windhover::bridge
