#pragma once
// Where the base directories lie on this system for an application, as the running shell
// answers page script: tools that judge paths the way the app does resolve them here too.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "windhover/base_directory.hpp"
#include "windhover/error.hpp"

namespace windhover {

// `identifier` names the application's own directories ("com.example.app").
[[nodiscard]] Expected<std::filesystem::path> locate_directory(BaseDirectory which,
                                                               std::string_view identifier);

}  // namespace windhover
