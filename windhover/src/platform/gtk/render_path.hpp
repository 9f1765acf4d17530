#pragma once
// How the web engine draws on this machine, decided once before GTK starts.

#include <span>
#include <string>

namespace windhover::gtk {

// Where the only GL this machine offers is a software rasteriser, compositing the page through
// GL costs a slower first frame and a busy core while the page is at rest; the web engine is
// then told to draw without it. A choice already present in the environment stands.
void choose_rendering_path();

// True when none of the GL devices (given by their extension lists) is real hardware, which
// includes having no device at all.
[[nodiscard]] bool software_only(std::span<const std::string> device_extensions);

}  // namespace windhover::gtk
