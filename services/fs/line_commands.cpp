#include <windhover/scoped_files.hpp>

#include "commands.hpp"

namespace windhover::fs {

Result open_lines(Host& host, const Call& call, const PathArgs& args) {
    auto path = files::resolve_path(host, call, args.path);
    if (!path) return std::unexpected(std::move(path.error()));
    // At its fullest a reader holds a line as long as it takes and the read that ends it.
    auto claim =
        host.budget().reserve(call.caller.page, files::line_limit + files::line_read_bytes);
    if (!claim) return std::unexpected(std::move(claim.error()));
    auto reader = files::open_lines(*path);
    if (!reader) return std::unexpected(std::move(reader.error()));
    auto id = host.resources().add(call.caller.page, std::move(*reader), std::move(*claim));
    if (!id) return std::unexpected(std::move(id.error()));
    return nlohmann::json(*id);
}

Result next_line(Host& host, const Call& call, const NextLine& args) {
    const auto reader = host.resources().get<files::LineReader>(call.caller.page, args.rid);
    if (!reader) return not_found("line reader " + std::to_string(args.rid) + " in this page");

    auto line = reader->next();
    if (!line) return std::unexpected(std::move(line.error()));
    if (!*line) {
        host.resources().close(call.caller.page, args.rid);
        return nlohmann::json{{"line", nullptr}, {"done", true}};
    }
    return nlohmann::json{{"line", std::move(**line)}, {"done", false}};
}

}  // namespace windhover::fs
