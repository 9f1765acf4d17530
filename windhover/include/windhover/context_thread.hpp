#pragma once
// Building the context can recurse deeply (JSON, pattern compilation), so it runs on a thread
// of its own with an 8 MiB stack, reserved rather than committed.

#include <cstddef>
#include <expected>
#include <string>

#include "windhover/context.hpp"

namespace windhover {

inline constexpr std::size_t context_thread_stack = std::size_t{8} << 20;

using BuildContext = std::expected<Context, std::string> (*)();

// Runs `build` once on the context thread and waits for it. The error is the text to end the
// process with: the builder's own, or "unable to create thread with 8MiB stack: <reason>".
[[nodiscard]] std::expected<Context, std::string> run_on_context_thread(BuildContext build);

}  // namespace windhover
