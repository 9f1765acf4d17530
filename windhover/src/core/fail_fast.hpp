#pragma once
// The end of a process that must not run another instruction of its own: no destructors,
// no exit handlers, no clean-up.

namespace windhover {

[[noreturn]] void fail_fast() noexcept;

}  // namespace windhover
