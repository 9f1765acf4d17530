#pragma once
// Byte storage that is itself a file: the kernel can fill it from another file with its own copy,
// and no page of its memory is touched on the way.

#include <cstddef>
#include <cstdint>

#include "windhover/byte_buffer.hpp"

namespace windhover::files {

class KernelFilledStorage : public ByteStorage {
  public:
    // Fills the storage's first bytes from an open file's current position (a descriptor, or a
    // handle, as the platform's files keep them). How many bytes it took: fewer than `size` at
    // the file's end or where the kernel cannot copy from that file; the caller then reads the
    // rest into `memory()`, on from there.
    [[nodiscard]] virtual std::size_t take_from(std::intptr_t file, std::size_t size) = 0;
};

}  // namespace windhover::files
