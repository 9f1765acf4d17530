// The runtime's developer tools of a window's web view. Whether the window carries them was
// settled when its web host was made (core/devtools_rule.hpp).
#include "platform/win32/platform.hpp"

namespace windhover::win32 {

Expected<bool> Win32Platform::toggle_devtools(std::string_view label) {
    const auto host = hosts_.find(window(label));
    if (host == hosts_.end()) return not_found(quoted("window", label));
    return with_kind(ErrorKind::refused, host->second->toggle_devtools());
}

}  // namespace windhover::win32
