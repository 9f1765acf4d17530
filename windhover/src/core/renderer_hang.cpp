#include "core/renderer_hang.hpp"

namespace windhover {

bool RendererHang::reported() {
    const auto now = now_();
    if (started_ && now - last_report_ > silence_that_ends) started_.reset();
    last_report_ = now;
    if (!started_) started_ = now;
    if (now - *started_ < limit_) return false;
    // Given up: the reload that follows starts the page in a new renderer, and a report after it
    // is a new hang.
    started_.reset();
    return true;
}

}  // namespace windhover
