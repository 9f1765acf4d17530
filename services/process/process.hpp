#pragma once
// The process service ("process"): page script ends the program with a status, or restarts it.

#include <memory>

#include <windhover/service.hpp>

namespace windhover::process {

[[nodiscard]] ServiceFactory make();

}  // namespace windhover::process
