#include "platform/gtk/render_path.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace windhover::gtk {
namespace {

constexpr const char* compositing_variable = "WEBKIT_DISABLE_COMPOSITING_MODE";

TEST(RenderPath, SoftwareOnlyWhenNoDeviceIsRealHardware) {
    struct Case {
        const char* what;
        std::vector<std::string> devices;
        bool software;
    };
    const Case cases[] = {
        {"no GL device at all", {}, true},
        {"Mesa's rasteriser, as a machine without a GPU lists it",
         {"EGL_MESA_device_software EGL_EXT_device_drm_render_node"},
         true},
        {"a GPU beside the rasteriser",
         {"EGL_EXT_device_drm EGL_EXT_device_drm_render_node", "EGL_MESA_device_software"},
         false},
        {"a GPU alone", {"EGL_NV_device_cuda EGL_EXT_device_drm"}, false},
        {"a device listing nothing is not known to be software", {""}, false},
        {"the mark is a whole name, not a prefix",
         {"EGL_EXT_device_drm EGL_MESA_device_software_renderer"},
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(software_only(c.devices), c.software) << c.what;
}

TEST(RenderPath, AChoiceAlreadyInTheEnvironmentStands) {
    setenv(compositing_variable, "0", 1);
    choose_rendering_path();
    EXPECT_STREQ(std::getenv(compositing_variable), "0");
}

TEST(RenderPath, AMachineWithoutAGpuDrawsWithoutCompositing) {
    if (std::filesystem::exists("/dev/dri")) GTEST_SKIP() << "this machine has a GPU node";
    unsetenv(compositing_variable);
    choose_rendering_path();
    EXPECT_STREQ(std::getenv(compositing_variable), "1");
}

}  // namespace
}  // namespace windhover::gtk
