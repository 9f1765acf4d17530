#pragma once
// The updater service ("updater"): update check, download and install commands for page
// script, fed from the endpoint list and the signing key in its settings.

#include <memory>

#include <windhover/service.hpp>

namespace windhover::updater {

[[nodiscard]] ServiceFactory make();

}  // namespace windhover::updater
