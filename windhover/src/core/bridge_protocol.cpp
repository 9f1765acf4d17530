#include "core/bridge_protocol.hpp"

namespace windhover::bridge {
namespace {

// Counts bracket depth outside strings; cheaper than parsing and bounded before parsing starts.
bool nesting_within_limit(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > max_nesting) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::expected<std::string, std::string> string_member(const nlohmann::json& object,
                                                      std::string_view name) {
    const auto it = object.find(name);
    if (it == object.end())
        return std::unexpected("bridge message has no \"" + std::string(name) + "\"");
    if (!it->is_string())
        return std::unexpected("bridge message field \"" + std::string(name) +
                               "\" is not a string");
    return it->get<std::string>();
}

}  // namespace

std::expected<Request, std::string> decode_request(std::string_view message) {
    if (message.size() > max_message_bytes) return std::unexpected("bridge message too large");
    if (!nesting_within_limit(message)) return std::unexpected("bridge message nested too deeply");
    auto json = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return std::unexpected("bridge message is not valid JSON");
    if (!json.is_object()) return std::unexpected("bridge message is not an object");

    Request request;
    auto key = string_member(json, "key");
    if (!key) return std::unexpected(key.error());
    auto command = string_member(json, "cmd");
    if (!command) return std::unexpected(command.error());
    request.key = std::move(*key);
    request.command = std::move(*command);

    if (const auto args = json.find("args"); args == json.end() || args->is_null()) {
        request.args = nlohmann::json::object();
    } else if (args->is_object()) {
        request.args = std::move(*args);
    } else {
        return std::unexpected("bridge message field \"args\" is not an object");
    }
    return request;
}

std::expected<nlohmann::json, std::string> decode_args(std::string_view text) {
    if (text.empty()) return nlohmann::json::object();
    if (text.size() > max_message_bytes) return std::unexpected("bridge message too large");
    if (!nesting_within_limit(text)) return std::unexpected("bridge message nested too deeply");
    auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return std::unexpected("bridge message is not valid JSON");
    if (json.is_null()) return nlohmann::json::object();
    if (!json.is_object()) return std::unexpected("bridge message field \"args\" is not an object");
    return json;
}

std::expected<CommandName, std::string> split_command(std::string_view full_name) {
    constexpr std::string_view prefix = "plugin:";
    const auto bar = full_name.find('|');
    if (!full_name.starts_with(prefix) || bar == std::string_view::npos || bar == prefix.size() ||
        bar + 1 == full_name.size())
        return std::unexpected("malformed command name");
    return CommandName{full_name.substr(prefix.size(), bar - prefix.size()),
                       full_name.substr(bar + 1)};
}

std::string encode_json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string encode_value(const nlohmann::json& value) {
    // Replacing invalid UTF-8 keeps a reply valid JSON whatever a service put in a string.
    return nlohmann::json{{"ok", value}}.dump(-1, ' ', false,
                                              nlohmann::json::error_handler_t::replace);
}

std::string encode_error(std::string_view message) {
    return nlohmann::json{{"err", message}}.dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace);
}

}  // namespace windhover::bridge
