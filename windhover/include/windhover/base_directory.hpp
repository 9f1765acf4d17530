#pragma once
// The well-known directories page script may name, as "$" + the name in capitals.

#include <optional>
#include <string_view>

namespace windhover {

enum class BaseDirectory {
    app_config,
    app_data,
    app_local_data,
    app_cache,
    app_log,
    audio,
    cache,
    config,
    data,
    desktop,
    document,
    download,
    executable,
    font,
    home,
    local_data,
    log,
    picture,
    public_share,
    resource,
    runtime,
    temp,
    template_,
    video,
};

// "$APPDATA" -> app_data, and so on; nothing for an unknown variable.
[[nodiscard]] std::optional<BaseDirectory> base_directory_from_variable(std::string_view name);

}  // namespace windhover
