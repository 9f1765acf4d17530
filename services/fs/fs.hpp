#pragma once
// The file-system service ("fs"): directories and files below the directories the capability
// set's scope names, for page script.

#include <memory>

#include <windhover/service.hpp>

namespace windhover::fs {

[[nodiscard]] ServiceFactory make();

}  // namespace windhover::fs
