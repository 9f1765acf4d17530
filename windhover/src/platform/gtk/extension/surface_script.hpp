#pragma once
// The bridge's page surface, shared by every platform's transport.

#include "core/surface_script.hpp"

namespace windhover::gtk::extension {

using bridge::surface_script;

}  // namespace windhover::gtk::extension
