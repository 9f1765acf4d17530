#pragma once

namespace probe {

// The next call that reaches the shell carries the key of the page before it (stale_key.cpp).
void replay_previous_key();

}  // namespace probe
