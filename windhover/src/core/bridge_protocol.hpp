#pragma once
// The words page script and the shell exchange over the command bridge. Page script sends one
// JSON text per call; the shell answers one JSON text per call. Bytes never travel inside JSON:
// a byte result is announced with a one-time token that the page redeems on the app scheme.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace windhover::bridge {

// Past these a message is refused before it is parsed, so no page can make the shell spend
// unbounded memory or recursion on one call.
inline constexpr std::size_t max_message_bytes = std::size_t{16} << 20;
inline constexpr std::size_t max_nesting = 64;

struct Request {
    std::string key;
    std::string command;  // the full name, "plugin:<service>|<command>"
    nlohmann::json args;  // always an object
};

// Decodes one call. The error says what is wrong and is sent back to the page as is.
[[nodiscard]] std::expected<Request, std::string> decode_request(std::string_view message);

struct CommandName {
    std::string_view service;
    std::string_view command;
};

// "plugin:fs|read_file" -> {"fs", "read_file"}; nothing for a name of another shape.
[[nodiscard]] std::expected<CommandName, std::string> split_command(std::string_view full_name);

// Reply texts.
[[nodiscard]] std::string encode_value(const nlohmann::json& value);
[[nodiscard]] std::string encode_error(std::string_view message);
[[nodiscard]] std::string encode_bytes(std::string_view token, std::size_t size);

}  // namespace windhover::bridge
