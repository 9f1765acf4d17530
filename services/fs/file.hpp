#pragma once
// The owned handle of an open file or directory, in each system's own kind.

#if defined(_WIN32)
#include "win32/file_handle.hpp"
#else
#include "fd.hpp"

namespace windhover::fs {
using File = Fd;
}  // namespace windhover::fs
#endif
