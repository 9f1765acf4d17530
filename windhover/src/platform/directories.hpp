#pragma once
// Where the base directories live on this machine; the app's own are named after its identifier.

#include <expected>
#include <filesystem>
#include <string>

#include "windhover/base_directory.hpp"
#include "windhover/error.hpp"

namespace windhover {

class Directories {
  public:
    virtual ~Directories() = default;
    [[nodiscard]] virtual Expected<std::filesystem::path> directory(BaseDirectory which) const = 0;
};

}  // namespace windhover
