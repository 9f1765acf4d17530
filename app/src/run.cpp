#include "run.hpp"

#include <windhover/context_thread.hpp>
#include <windhover/fatal.hpp>

namespace kestrava {

void run(windhover::Builder builder, ContextBuilder build_context) {
    auto context = windhover::run_on_context_thread(build_context);
    if (!context) windhover::fatal(context.error());
    const auto failure = std::move(builder).run(std::move(*context));
    windhover::fatal("Failed to launch Kestrava Content Studio HUD: " + failure.description);
}

}  // namespace kestrava
