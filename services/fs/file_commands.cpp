#include <windhover/scoped_files.hpp>

#include "commands.hpp"

namespace windhover::fs {

Result read_file(Host& host, const Call& call, const PathArgs& args) {
    auto path = files::resolve_path(host, call, args.path);
    if (!path) return std::unexpected(std::move(path.error()));
    auto bytes = files::read_file(host, *path, call.stop);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return std::move(*bytes);
}

Result read_text_file(Host& host, const Call& call, const PathArgs& args) {
    auto path = files::resolve_path(host, call, args.path);
    if (!path) return std::unexpected(std::move(path.error()));
    auto text = files::read_text_file(*path, call.stop);
    if (!text) return std::unexpected(std::move(text.error()));
    return nlohmann::json(std::move(*text));
}

}  // namespace windhover::fs
