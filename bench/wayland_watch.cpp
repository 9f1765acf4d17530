// Watches a Wayland screen from outside the program under test, as page_watch does on X: the
// compositor (weston with debugging on, which offers its screenshot interface to any client)
// copies its output into a shared-memory buffer of ours, and the buffer is searched for the HUD
// page. Wayland tells no outside client when another one draws, so the screen is taken again and
// again, each time after the compositor's next frame, until the page is there.
//
//   wayland_watch launch <log file> <program> [arguments...]
//     Starts the program in a process group of its own, its output going to the log file, and
//     waits until the HUD page stands on screen (its Start button drawn). Prints
//     "pid=<pid> first_paint_ms=<ms> start_x=<x> start_y=<y>" and stays until the program ends.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "page_finder.hpp"
#include "weston-screenshooter-client-protocol.h"

namespace {

using Clock = std::chrono::steady_clock;
using page_finder::Point;
using page_finder::Rgb;

constexpr auto launch_timeout = std::chrono::seconds(60);
// A shot costs the compositor a frame and a copy of the screen; a short rest between shots
// keeps the watcher from taking a core away from the program it times.
constexpr auto shot_rest = std::chrono::milliseconds(20);
constexpr auto clear_timeout = std::chrono::seconds(10);

template <typename T, void (*Destroy)(T*)>
struct Deleter {
    void operator()(T* p) const { Destroy(p); }
};
template <typename T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Destroy>>;

struct Globals {
    Owned<wl_shm, wl_shm_destroy> shm;
    Owned<wl_output, wl_output_destroy> output;
    Owned<weston_screenshooter, weston_screenshooter_destroy> shooter;
    int width = 0, height = 0;
    bool shot_done = false;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    const std::string_view which = interface;
    if (which == wl_shm_interface.name)
        globals->shm.reset(
            static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
    else if (which == wl_output_interface.name && !globals->output)
        globals->output.reset(
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1)));
    else if (which == weston_screenshooter_interface.name)
        globals->shooter.reset(static_cast<weston_screenshooter*>(
            wl_registry_bind(registry, name, &weston_screenshooter_interface, 1)));
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener{.global = on_global,
                                             .global_remove = on_global_remove};

void on_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                 std::int32_t, const char*, const char*, std::int32_t) {}

void on_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
             std::int32_t) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    auto* globals = static_cast<Globals*>(data);
    globals->width = width;
    globals->height = height;
}

// Only the first version is bound, so only its first two events ever arrive.
const wl_output_listener output_listener{.geometry = on_geometry,
                                         .mode = on_mode,
                                         .done = nullptr,
                                         .scale = nullptr,
                                         .name = nullptr,
                                         .description = nullptr};

void on_shot_done(void* data, weston_screenshooter*) {
    static_cast<Globals*>(data)->shot_done = true;
}

const weston_screenshooter_listener shooter_listener{.done = on_shot_done};

// One buffer of the output's size that the compositor fills on every shot.
class ScreenBuffer {
  public:
    static std::expected<std::unique_ptr<ScreenBuffer>, std::string> open(Globals& globals) {
        std::unique_ptr<ScreenBuffer> screen(new ScreenBuffer(globals));
        if (!screen->pixels_) return std::unexpected("cannot make a shared buffer");
        return screen;
    }
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;
    ~ScreenBuffer() {
        if (buffer_) wl_buffer_destroy(buffer_);
        if (pixels_) munmap(pixels_, size());
        if (fd_ >= 0) close(fd_);
    }

    wl_buffer* buffer() const { return buffer_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Little-endian ARGB: the same word layout as the X server's 24-bit true colour.
    Rgb at(int x, int y) const {
        const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
        return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                static_cast<int>(p & 0xff)};
    }

  private:
    explicit ScreenBuffer(Globals& globals) : width_(globals.width), height_(globals.height) {
        fd_ = memfd_create("wayland-watch", MFD_CLOEXEC);
        if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size())) != 0) return;
        void* mapped = mmap(nullptr, size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (mapped == MAP_FAILED) return;
        Owned<wl_shm_pool, wl_shm_pool_destroy> pool(
            wl_shm_create_pool(globals.shm.get(), fd_, static_cast<std::int32_t>(size())));
        buffer_ = wl_shm_pool_create_buffer(pool.get(), 0, width_, height_, width_ * 4,
                                            WL_SHM_FORMAT_ARGB8888);
        pixels_ = static_cast<std::uint32_t*>(mapped);
    }
    std::size_t size() const { return static_cast<std::size_t>(width_) * height_ * 4; }

    int width_, height_;
    int fd_ = -1;
    std::uint32_t* pixels_ = nullptr;
    wl_buffer* buffer_ = nullptr;
};

int fail(std::string_view reason) {
    std::fprintf(stderr, "wayland_watch: %.*s\n", static_cast<int>(reason.size()), reason.data());
    return 1;
}

[[noreturn]] void start_program(const char* log, char** argv) {
    setpgid(0, 0);
    const int fd = open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
    }
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
}

bool shoot(wl_display* display, Globals& globals, const ScreenBuffer& screen) {
    globals.shot_done = false;
    weston_screenshooter_shoot(globals.shooter.get(), globals.output.get(), screen.buffer());
    while (!globals.shot_done)
        if (wl_display_dispatch(display) < 0) return false;
    return true;
}

int launch(const char* log, char** argv) {
    Owned<wl_display, wl_display_disconnect> display(wl_display_connect(nullptr));
    if (!display) return fail("cannot connect to the Wayland display (is WAYLAND_DISPLAY set?)");
    Globals globals;
    Owned<wl_registry, wl_registry_destroy> registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &registry_listener, &globals);
    wl_display_roundtrip(display.get());
    if (!globals.shm || !globals.output)
        return fail("the compositor offers no shared memory or no output");
    if (!globals.shooter)
        return fail("the compositor offers no screenshots (is weston running with --debug?)");
    wl_output_add_listener(globals.output.get(), &output_listener, &globals);
    weston_screenshooter_add_listener(globals.shooter.get(), &shooter_listener, &globals);
    wl_display_roundtrip(display.get());
    if (globals.width <= 0 || globals.height <= 0) return fail("the output has no size");
    auto screen = ScreenBuffer::open(globals);
    if (!screen) return fail(screen.error());

    // A page left over from an earlier run would be taken for this one's. The compositor fades a
    // window out after its program ended, so the screen is given a moment to clear.
    const auto clearing = Clock::now();
    for (;;) {
        if (!shoot(display.get(), globals, **screen)) return fail("cannot read the screen");
        if (!page_finder::find_start_button(**screen)) break;
        if (Clock::now() - clearing > clear_timeout)
            return fail("the screen shows the page already");
        std::this_thread::sleep_for(shot_rest);
    }

    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return fail("cannot start a process");
    if (pid == 0) start_program(log, argv);

    std::optional<Point> button;
    while (!button) {
        if (Clock::now() - started > launch_timeout) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return fail("the page did not appear in time");
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return fail("the program ended before showing the page");
        if (!shoot(display.get(), globals, **screen)) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return fail("the compositor went away");
        }
        button = page_finder::find_start_button(**screen);
        if (!button) std::this_thread::sleep_for(shot_rest);
    }
    const auto painted = Clock::now();

    std::printf("pid=%d first_paint_ms=%.1f start_x=%d start_y=%d\n", static_cast<int>(pid),
                std::chrono::duration<double, std::milli>(painted - started).count(), button->x,
                button->y);
    std::fflush(stdout);
    // Nothing more is asked of the compositor: leave it before waiting out the program.
    screen->reset();
    globals = Globals{};
    registry.reset();
    display.reset();
    waitpid(pid, nullptr, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "launch" && argc > 3) return launch(argv[2], argv + 3);
    std::fprintf(stderr, "usage: wayland_watch launch <log file> <program> [arguments...]\n");
    return 2;
}
