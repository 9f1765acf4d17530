#include "core/web_policy.hpp"

namespace windhover {
namespace {

constexpr MediaType media_types[] = {
    {".html", "text/html"},        {".htm", "text/html"},    {".js", "text/javascript"},
    {".mjs", "text/javascript"},   {".css", "text/css"},     {".json", "application/json"},
    {".svg", "image/svg+xml"},     {".png", "image/png"},    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},       {".gif", "image/gif"},    {".webp", "image/webp"},
    {".ico", "image/x-icon"},      {".woff2", "font/woff2"}, {".woff", "font/woff"},
    {".wasm", "application/wasm"}, {".txt", "text/plain"},
};

// Besides the app's own content, plain web addresses and the empty and inline documents of
// frames (which take their parent's origin); other schemes (file, data, javascript, custom
// handlers) would hand a page powers the shell never granted.
constexpr std::string_view navigable[] = {"http://", "https://", "about:blank", "about:srcdoc"};

constexpr WebPolicy policy{
    .media_types = media_types,
    .unknown_media_type = "application/octet-stream",
    .headers = {},
    .navigable = navigable,
    .new_windows = false,
    .downloads = false,
};

}  // namespace

const WebPolicy& web_policy() {
    return policy;
}

std::string_view media_type_of(const WebPolicy& rules, std::string_view path) {
    for (const auto& [ending, type] : rules.media_types)
        if (path.ends_with(ending)) return type;
    return rules.unknown_media_type;
}

}  // namespace windhover
