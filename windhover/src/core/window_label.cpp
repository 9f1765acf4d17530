#include "core/window_label.hpp"

#include <algorithm>

namespace windhover {

Expected<void> label_is_free(const std::vector<std::string>& open_windows, std::string_view label) {
    if (std::ranges::find(open_windows, label) != open_windows.end())
        return refused("a window labelled \"" + std::string(label) + "\" exists already");
    return {};
}

}  // namespace windhover
