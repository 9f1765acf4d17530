#pragma once
// What the core asks of the operating system beyond the Platform's interfaces: plain functions,
// each defined once per target in its platform folder (platform/<target>/system/), chosen by
// which folder the build compiles. The context thread's runner belongs here too; it is public
// (windhover/context_thread.hpp) because the app's start calls it before any Platform exists.

#include <expected>
#include <span>
#include <string>

#include "windhover/error.hpp"

namespace windhover {

// Fills all of `bytes` from the operating system's cryptographically secure random source; the
// error says why the source gave nothing.
[[nodiscard]] Expected<void> system_random_bytes(std::span<unsigned char> bytes);

// Starts a new instance of this executable, detached, with this process's environment and
// `restart_marker` set in it: the new instance then waits for this one to let go of the profile
// rather than handing over to it. False when it could not be started.
[[nodiscard]] bool relaunch_self() noexcept;

// Set in a restarted instance's environment only; it takes the variable out as it starts.
inline constexpr const char* restart_marker = "WINDHOVER_RESTARTED";

// The end of a process that must not run another instruction of its own: no destructors,
// no exit handlers, no clean-up.
[[noreturn]] void fail_fast() noexcept;

}  // namespace windhover
