#pragma once
// The one place an error becomes the text page script sees when its call is rejected.

#include <string>

#include "windhover/error.hpp"

namespace windhover {

[[nodiscard]] std::string page_text(const Error& error);

}  // namespace windhover
