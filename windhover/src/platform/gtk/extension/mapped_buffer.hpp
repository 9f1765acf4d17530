#pragma once
// Bytes from the shell handed to page script with no copy: the sealed memory file mapped privately
// as the ArrayBuffer's own storage. The engine takes array memory only from a region it reserves
// for itself, so the mapping is laid over pages the engine reserved there (a WebAssembly memory,
// which it hands out as fresh untouched pages) and kept until the ArrayBuffer is collected; then
// plain zeroed memory is laid back, so the engine gets back pages as it gave them out.

#include <jsc/jsc.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "platform/gtk/gobject_ptr.hpp"

namespace windhover::gtk::extension {

// What makes the reserved pages: a function of the page's world, made before any page script
// runs, so the page cannot have changed what it calls.
class PageReserve {
  public:
    // Nothing where the engine has no WebAssembly memory; bytes are then copied.
    [[nodiscard]] static std::optional<PageReserve> in(JSCContext* context);

    // An ArrayBuffer over a private mapping of `fd`'s first `size` bytes (a sealed memory file
    // of at least that size), or why not: the caller then copies. `gone` is called on the main
    // loop once the engine has let go of the buffer and its mapping is undone.
    [[nodiscard]] std::expected<GObjectPtr<JSCValue>, std::string> map(
        JSCContext* context, int fd, std::size_t size, std::function<void()> gone) const;

  private:
    explicit PageReserve(GObjectPtr<JSCValue> reserve) : reserve_(std::move(reserve)) {}
    GObjectPtr<JSCValue> reserve_;
};

}  // namespace windhover::gtk::extension
