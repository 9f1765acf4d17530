#include "platform/gtk/render_path.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ranges>
#include <vector>

namespace windhover::gtk {
namespace {

constexpr const char* compositing_variable = "WEBKIT_DISABLE_COMPOSITING_MODE";

// The web engine already depends on the GL loader, so opening it here finds the copy the dynamic
// loader has mapped and costs no extra load; it stays unlinked so this file alone does not pull
// a GL library into a program.
struct LibraryCloser {
    void operator()(void* library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

bool has_extension(std::string_view list, std::string_view name) {
    return std::ranges::any_of(std::views::split(list, ' '), [name](auto token) {
        return std::string_view(token.begin(), token.end()) == name;
    });
}

template <class Function>
Function lookup(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

// The extension lists of every GL device, or nothing when this machine cannot tell.
std::optional<std::vector<std::string>> device_extensions() {
    const Library library(dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL));
    if (!library) return std::vector<std::string>{};
    const auto query_string = lookup<PFNEGLQUERYSTRINGPROC>(library.get(), "eglQueryString");
    const auto proc_address = lookup<PFNEGLGETPROCADDRESSPROC>(library.get(), "eglGetProcAddress");
    if (!query_string || !proc_address) return std::nullopt;

    const char* client = query_string(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!client || !has_extension(client, "EGL_EXT_device_enumeration")) return std::nullopt;
    const auto query_devices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(proc_address("eglQueryDevicesEXT"));
    const auto query_device_string =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(proc_address("eglQueryDeviceStringEXT"));
    if (!query_devices || !query_device_string) return std::nullopt;

    EGLint count = 0;
    if (!query_devices(0, nullptr, &count)) return std::nullopt;
    std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
    if (count > 0 && !query_devices(count, devices.data(), &count)) return std::nullopt;
    devices.resize(static_cast<std::size_t>(count));

    // Copied: the strings belong to the loader, which may be unmapped when it is closed here.
    std::vector<std::string> lists;
    for (EGLDeviceEXT device : devices) {
        const char* list = query_device_string(device, EGL_EXTENSIONS);
        lists.emplace_back(list ? list : "");
    }
    return lists;
}

}  // namespace

bool software_only(std::span<const std::string> device_extensions) {
    return std::ranges::all_of(device_extensions, [](const std::string& list) {
        return has_extension(list, "EGL_MESA_device_software");
    });
}

void choose_rendering_path() {
    if (std::getenv(compositing_variable)) return;
    const auto devices = device_extensions();
    if (devices && software_only(*devices)) setenv(compositing_variable, "1", 0);
}

}  // namespace windhover::gtk
