#pragma once

namespace windhover {

// Starts a new instance of this executable, detached, with this process's environment.
// False when it could not be started.
[[nodiscard]] bool relaunch_self() noexcept;

}  // namespace windhover
