#pragma once
// How the web engine draws on this machine, decided once before GTK starts.

#include <span>
#include <string>

namespace windhover::gtk {

enum class RenderingPath {
    engine_default,  // a GPU is there, or the environment had chosen already
    software,        // chosen here: the engine draws the page itself, without GL compositing
};

// Where the only GL this machine offers is a software rasteriser, compositing the page through
// GL costs a slower first frame and a busy core while the page is at rest; the web engine is
// then told to draw without it. A choice already present in the environment stands.
RenderingPath choose_rendering_path();

// On the software path the windows of this process draw nothing through GL: the web view hands
// them finished pixels. The toolkit and the engine would still start GL here (the toolkit to
// pick a visual, the engine to look for the GPU's render node), which on such a machine loads
// the software rasteriser and its compiler, about 50 MiB and a tenth of a second before the
// web process is even asked for. This keeps them from it; values already set stand.
void keep_gl_out_of_this_process();

// True when none of the GL devices (given by their extension lists) is real hardware, which
// includes having no device at all.
[[nodiscard]] bool software_only(std::span<const std::string> device_extensions);

}  // namespace windhover::gtk
