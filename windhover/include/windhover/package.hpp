#pragma once
// What the application says about itself as a package.

#include <string_view>

#include "windhover/version.hpp"

namespace windhover {

struct PackageInfo {
    std::string_view name;
    SemVer version;
    std::string_view authors;  // names joined by ':'
    std::string_view description;
    std::string_view internal_name;  // lower case, underscored
};

}  // namespace windhover
