#pragma once
#include <memory>

#include <windhover/service.hpp>

namespace windhover::dialog {

// Native message, open and save dialogs for page script; replaces the page's alert and confirm
// with native message boxes.
[[nodiscard]] ServiceFactory make();

}  // namespace windhover::dialog
