#include "platform/win32/webview/messages.hpp"

#include <nlohmann/json.hpp>

#include <array>

namespace windhover::win32::webview {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> decoding = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}();

// The whole message's size allows the largest arguments and body, and the body's base64 growth.
constexpr std::size_t max_message_bytes = max_args_bytes * 2 + max_body_bytes / 3 * 4 + 4096;

std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const std::string* string_at(const nlohmann::json& message, const char* name) {
    const auto it = message.find(name);
    return it != message.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

std::expected<std::variant<PageMessage, CallMessage>, BadMessage> parse_page_message(
    std::string_view text) {
    if (text.size() > max_message_bytes)
        return std::unexpected(BadMessage{0, "bridge message too large"});
    const auto message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object()) return std::unexpected(BadMessage{0, "bridge message is malformed"});
    const auto* kind = string_at(message, "kind");
    const auto* key = string_at(message, "key");
    if (!kind || !key || key->size() > 256)
        return std::unexpected(BadMessage{0, "bridge message is malformed"});
    if (*kind == "page") return PageMessage{*key};
    const auto id = message.find("id");
    if (*kind != "call" || id == message.end() || !id->is_number_unsigned() || *id == 0)
        return std::unexpected(BadMessage{0, "bridge message is malformed"});
    CallMessage call;
    call.key = *key;
    call.id = id->get<std::uint64_t>();
    const auto* command = string_at(message, "cmd");
    const auto* args = string_at(message, "args");
    if (!command || !args)
        return std::unexpected(BadMessage{call.id, "bridge message is malformed"});
    if (command->size() > 1024 || args->size() > max_args_bytes)
        return std::unexpected(BadMessage{call.id, "bridge message too large"});
    call.command = *command;
    call.args = *args;
    const auto body = message.find("body");
    if (body != message.end() && !body->is_null()) {
        if (!body->is_string())
            return std::unexpected(BadMessage{call.id, "bridge message is malformed"});
        const auto& encoded = body->get_ref<const std::string&>();
        if (encoded.size() / 4 * 3 > max_body_bytes)
            return std::unexpected(BadMessage{call.id, "bridge message too large"});
        auto bytes = base64_decode(encoded);
        if (!bytes) return std::unexpected(BadMessage{call.id, bytes.error()});
        call.body = std::move(*bytes);
    }
    return call;
}

std::string answer_message(std::uint64_t id, const bridge::Answer& answer) {
    const std::string head = "{\"id\":" + std::to_string(id) + ",\"kind\":";
    switch (answer.kind) {
        case bridge::Answer::Kind::value:
            return head + "\"value\",\"value\":" + answer.text + "}";
        case bridge::Answer::Kind::error:
            return head + "\"error\",\"message\":" + json_string(answer.text) + "}";
        case bridge::Answer::Kind::bytes:
            break;
    }
    return head + "\"bytes\",\"base64\":\"" + base64_encode(answer.bytes.data()) + "\"}";
}

std::string shared_bytes_data(std::uint64_t id) {
    return "{\"kind\":\"bytes\",\"id\":" + std::to_string(id) + "}";
}

std::string callback_message(std::uint64_t callback, std::string_view payload) {
    return "{\"kind\":\"callback\",\"id\":" + std::to_string(callback) +
           ",\"payload\":" + std::string(payload) + "}";
}

std::string console_message(std::string_view text) {
    return "{\"kind\":\"console\",\"text\":" + json_string(text) + "}";
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(group >> shift) & 63];
    }
    if (const auto rest = bytes.size() - i; rest > 0) {
        const std::uint32_t group = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += alphabet[group >> 18 & 63];
        out += alphabet[group >> 12 & 63];
        out += rest == 2 ? alphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::expected<Bytes, std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::unexpected(std::string("the body is not base64"));
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        std::uint32_t group = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + static_cast<std::size_t>(j)];
            const int value = j >= 4 - padding ? 0 : decoding[static_cast<unsigned char>(c)];
            if (value < 0) return std::unexpected(std::string("the body is not base64"));
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

}  // namespace windhover::win32::webview
