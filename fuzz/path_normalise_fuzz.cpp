// Any text page script could send as a path: the normal form must hold its promises (absolute,
// no dot parts, no doubled or trailing separators, stable when normalised again), and a path
// the scope lets through must lie inside an app directory.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/path_normalise.hpp"
#include "files/path_scope.hpp"

namespace {

using windhover::BaseDirectory;

windhover::Expected<std::filesystem::path> lookup(BaseDirectory which) {
    switch (which) {
        case BaseDirectory::app_data:
            return "/home/u/.local/share/app";
        case BaseDirectory::app_local_data:
            return "/home/u/.local/share/app/";
        case BaseDirectory::app_cache:
            return "/";
        default:
            return windhover::fail(windhover::ErrorKind::not_found, "not known");
    }
}

void require(bool holds) {
    if (!holds) __builtin_trap();
}

bool is_normal(std::string_view path) {
    if (!path.starts_with('/') || path.size() > windhover::files::max_path_length) return false;
    if (path == "/") return true;
    if (path.ends_with('/') || path.ends_with("/.") || path.ends_with("/..")) return false;
    return path.find("//") == std::string_view::npos &&
           path.find("/./") == std::string_view::npos &&
           path.find("/../") == std::string_view::npos && path.find('\0') == std::string_view::npos;
}

bool plain_relative(std::string_view relative) {
    return relative.empty() || is_normal("/" + std::string(relative));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view given(reinterpret_cast<const char*>(data), size);
    const auto normal = windhover::files::normalise_absolute("/" + std::string(given));
    if (given.find('\0') == std::string_view::npos &&
        given.size() < windhover::files::max_path_length)
        require(is_normal(normal));
    require(windhover::files::normalise_absolute(normal) == normal);

    const auto absolute = windhover::files::absolute_path(given, &lookup);
    if (!absolute) {
        // An absolute path that is short and free of NUL bytes is always accepted.
        require(!(given.starts_with('/') && given.size() <= windhover::files::max_path_length / 2 &&
                  given.find('\0') == std::string_view::npos));
        return 0;
    }
    require(is_normal(*absolute));
    require(windhover::files::normalise_absolute(*absolute) == *absolute);

    static const windhover::Scope scope{
        {nlohmann::json{{"path", "$APPDATA"}}, nlohmann::json{{"path", "$APPDATA/**"}},
         nlohmann::json{{"path", "$APPLOCALDATA/*"}}},
        {nlohmann::json{{"path", "$APPDATA/private/**"}}}};
    const windhover::Scope* scopes[] = {&scope};
    const auto beneath = windhover::files::match_scope(*absolute, scopes, &lookup);
    if (!beneath) return 0;
    const std::string_view base = beneath->base;
    require(base == "/home/u/.local/share/app");
    require(*absolute == base || *absolute == std::string(base) + "/" + beneath->relative);
    require(plain_relative(beneath->relative));
    require(!beneath->relative.starts_with("private/"));
    return 0;
}
