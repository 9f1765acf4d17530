#pragma once
// The web messages between the page-side script and the shell, as JSON text. The runtime's web
// messages carry text only: bytes from the page come as base64 inside the message. A byte answer
// goes to the page in a shared buffer of the runtime's, where it has them, with the answer's
// JSON beside it as the buffer's additional data; as base64 in a message otherwise.
//
// page -> shell
//   {"kind":"page","key":K}                                   a load of own content began
//   {"kind":"call","key":K,"id":N,"cmd":C,"args":A,"body":B}  A: the arguments' JSON text,
//                                                             B: base64 bytes or null
// shell -> page
//   {"kind":"value","id":N,"value":V}   {"kind":"error","id":N,"message":M}
//   {"kind":"bytes","id":N,"base64":B}  {"kind":"callback","id":N,"payload":P}
//   {"kind":"console","text":T}
//   a shared buffer with {"kind":"bytes","id":N}: the buffer's whole memory is the answer

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/bridge.hpp"

namespace windhover::win32::webview {

// Past these a message is refused before it is decoded.
inline constexpr std::size_t max_args_bytes = std::size_t{16} << 20;
inline constexpr std::size_t max_body_bytes = std::size_t{256} << 20;

struct PageMessage {
    std::string key;
};
struct CallMessage {
    std::string key;
    std::uint64_t id = 0;
    std::string command;
    std::string args;
    Bytes body;
};

// A message the page sent that the shell cannot take; `id` names the call to answer with the
// error, when the message got that far.
struct BadMessage {
    std::uint64_t id = 0;
    std::string reason;
};

[[nodiscard]] std::expected<std::variant<PageMessage, CallMessage>, BadMessage> parse_page_message(
    std::string_view text);

[[nodiscard]] std::string answer_message(std::uint64_t id, const bridge::Answer& answer);
// The additional data of a shared buffer that answers call `id` with its bytes.
[[nodiscard]] std::string shared_bytes_data(std::uint64_t id);
// `payload` is JSON text from the shell's encoder.
[[nodiscard]] std::string callback_message(std::uint64_t callback, std::string_view payload);
[[nodiscard]] std::string console_message(std::string_view text);

[[nodiscard]] std::string base64_encode(std::span<const std::uint8_t> bytes);
// Nothing for text that is not padded base64.
[[nodiscard]] std::expected<Bytes, std::string> base64_decode(std::string_view text);

}  // namespace windhover::win32::webview
