#include "commands.hpp"
#include "readable_file.hpp"
#include "utf8.hpp"

namespace windhover::fs {

Result read_file(Host& host, const Call& call) {
    auto file = open_readable(host, call);
    if (!file) return std::unexpected(std::move(file.error()));
    auto bytes = read_bytes(host, *file);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return std::move(*bytes);
}

Result read_text_file(Host& host, const Call& call) {
    auto file = open_readable(host, call);
    if (!file) return std::unexpected(std::move(file.error()));
    auto text = read_text(*file);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!valid_utf8(*text))
        return std::unexpected("failed to read " + file->shown + ": not valid UTF-8 text");
    return nlohmann::json(std::move(*text));
}

}  // namespace windhover::fs
