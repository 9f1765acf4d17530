#include "core/bridge_protocol.hpp"
#include "windhover/error.hpp"

#include <vector>

namespace windhover::bridge {
namespace {

using nlohmann::json;

// What the allocator hands out for a request of `size` bytes: the request with its bookkeeping,
// rounded up to its granule.
constexpr std::size_t chunk(std::size_t size) {
    return (size + sizeof(void*) + 15) / 16 * 16;
}

// A string's characters beyond what fits inside the string itself.
constexpr std::size_t characters(std::size_t length) {
    constexpr std::size_t in_place = 15;
    return length > in_place ? chunk(length + 1) : 0;
}

// Counts what decoding builds, event by event: each value's place in its parent (twice its size
// in an array, which grows by doubling), each object's map and each member's node with its key,
// each array's vector, each string with its characters.
class DecodedSize {
  public:
    explicit DecodedSize(std::size_t limit) : limit_(limit) {}
    [[nodiscard]] std::size_t total() const { return total_; }

    bool null() { return value(0); }
    bool boolean(bool) { return value(0); }
    bool number_integer(json::number_integer_t) { return value(0); }
    bool number_unsigned(json::number_unsigned_t) { return value(0); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(0); }
    bool string(json::string_t& text) {
        return value(chunk(sizeof(json::string_t)) + characters(text.size()));
    }
    bool binary(json::binary_t& bytes) {
        return value(chunk(sizeof(json::binary_t)) + bytes.size());
    }
    bool start_object(std::size_t) { return open(false, chunk(sizeof(json::object_t))); }
    bool key(json::string_t& name) {
        // A tree node: its links and colour, then the key and the value.
        constexpr auto node = chunk(4 * sizeof(void*) + sizeof(json::object_t::value_type));
        return add(node + characters(name.size()));
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(true, chunk(sizeof(json::array_t))); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

  private:
    bool add(std::size_t bytes) {
        total_ += bytes;
        return total_ <= limit_;
    }
    // A member's value lives in its node, already counted; an array's in the array's storage.
    bool value(std::size_t own) {
        const std::size_t place =
            in_array_.empty() ? sizeof(json) : (in_array_.back() ? 2 * sizeof(json) : 0);
        return add(place + own);
    }
    bool open(bool array, std::size_t own) {
        if (!value(own)) return false;
        if (in_array_.size() >= max_nesting) return false;
        in_array_.push_back(array);
        return true;
    }
    bool close() {
        in_array_.pop_back();
        return true;
    }

    std::size_t limit_;
    std::size_t total_ = 0;
    std::vector<bool> in_array_;
};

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

Expected<std::string> string_member(const nlohmann::json& object, std::string_view name) {
    const auto it = object.find(name);
    if (it == object.end())
        return bad_argument("bridge message has no \"" + std::string(name) + "\"");
    if (!it->is_string())
        return bad_argument("bridge message field \"" + std::string(name) + "\" is not a string");
    return it->get<std::string>();
}

}  // namespace

Expected<Request> decode_request(std::string_view message) {
    if (message.size() > max_message_bytes) return over_limit("bridge message too large");
    if (!nesting_within_limit(message)) return bad_argument("bridge message nested too deeply");
    auto json = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return bad_argument("bridge message is not valid JSON");
    if (!json.is_object()) return bad_argument("bridge message is not an object");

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
        return bad_argument("bridge message field \"args\" is not an object");
    }
    return request;
}

Expected<nlohmann::json> decode_args(std::string_view text) {
    if (text.empty()) return nlohmann::json::object();
    if (text.size() > max_message_bytes) return over_limit("bridge message too large");
    if (!nesting_within_limit(text)) return bad_argument("bridge message nested too deeply");
    auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return bad_argument("bridge message is not valid JSON");
    if (json.is_null()) return nlohmann::json::object();
    if (!json.is_object()) return bad_argument("bridge message field \"args\" is not an object");
    return json;
}

std::size_t decoded_size(std::string_view text, std::size_t limit) {
    DecodedSize size(limit);
    json::sax_parse(text, &size);
    return size.total();
}

Expected<CommandName> split_command(std::string_view full_name) {
    constexpr std::string_view prefix = "plugin:";
    const auto bar = full_name.find('|');
    if (!full_name.starts_with(prefix) || bar == std::string_view::npos || bar == prefix.size() ||
        bar + 1 == full_name.size())
        return bad_argument("malformed command name");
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
