#pragma once
// What the shell tells a platform runtime about serving the app's own content and about where
// its web views may go: data, so every runtime applies the same rules.

#include <span>
#include <string_view>

#include "windhover/config.hpp"

namespace windhover {

struct MediaType {
    std::string_view ending;  // of the asset's path, ".html"
    std::string_view type;    // "text/html"
};

// A response header: the configuration's own record, so its headers are passed on as they are.
using Header = HttpHeader;

struct WebPolicy {
    std::span<const MediaType> media_types;  // the first whose ending matches
    std::string_view unknown_media_type;
    std::span<const Header> headers;  // on every answer of the app's own content
    // Where a web view may go besides the app's own content: addresses starting with one of
    // these; anything else is refused.
    std::span<const std::string_view> navigable;
    bool new_windows = false;  // window.open, target="_blank"
    // Off: every download is cancelled, whatever starts it, and the page's console says why.
    bool downloads = false;
};

// The shell's rules.
[[nodiscard]] const WebPolicy& web_policy();

// The media type of an asset by its path.
[[nodiscard]] std::string_view media_type_of(const WebPolicy& policy, std::string_view path);

}  // namespace windhover
