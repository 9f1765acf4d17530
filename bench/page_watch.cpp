// Watches the X screen from outside the program under test, so the figures need nothing from
// the program itself (the app reads no command line or environment of its own).
//
//   page_watch launch <log file> <program> [arguments...]
//     Starts the program in a process group of its own, its output going to the log file, and
//     waits until the HUD page stands on screen (its Start button drawn). Prints
//     "pid=<pid> first_paint_ms=<ms> start_x=<x> start_y=<y>" and stays until the program ends.
//   page_watch scrolling
//     Succeeds when the teleprompter text moves up by 10 px within a few seconds; prints
//     "shift_px=<n> after_ms=<ms>".

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "page_finder.hpp"

namespace {

using page_finder::Point;
using page_finder::Rgb;
using Clock = std::chrono::steady_clock;

constexpr auto launch_timeout = std::chrono::seconds(60);
// The teleprompter text rises 33 px a second while scrolling; a busy machine may hold frames
// back for a while, so the text is given a few seconds to move.
constexpr auto scroll_wait = std::chrono::seconds(5);
constexpr auto scroll_poll = std::chrono::milliseconds(100);
constexpr int scroll_min_shift = 10;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// One shared-memory image of the whole screen, refilled on every grab: the X server writes it
// straight into our memory instead of sending megabytes over the socket.
class ScreenImage {
  public:
    static std::expected<std::unique_ptr<ScreenImage>, std::string> open(Display* display) {
        if (!XShmQueryExtension(display)) return std::unexpected("the X server has no MIT-SHM");
        std::unique_ptr<ScreenImage> image(new ScreenImage(display));
        if (!image->image_) return std::unexpected("cannot make a shared image");
        if (image->image_->bits_per_pixel != 32 || image->image_->red_mask != 0xff0000 ||
            image->image_->green_mask != 0x00ff00 || image->image_->blue_mask != 0x0000ff)
            return std::unexpected("the screen is not 24-bit true colour");
        if (image->segment_.shmaddr == reinterpret_cast<char*>(-1))
            return std::unexpected("cannot attach shared memory");
        return image;
    }
    ScreenImage(const ScreenImage&) = delete;
    ScreenImage& operator=(const ScreenImage&) = delete;
    ~ScreenImage() {
        if (attached_) XShmDetach(display_, &segment_);
        if (image_) XDestroyImage(image_);
        if (segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
    }

    bool grab() {
        return XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes);
    }
    int width() const { return image_->width; }
    int height() const { return image_->height; }
    Rgb at(int x, int y) const {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(image_->data + y * image_->bytes_per_line);
        const std::uint32_t p = row[x];
        return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                static_cast<int>(p & 0xff)};
    }

  private:
    explicit ScreenImage(Display* display) : display_(display) {
        const int screen = DefaultScreen(display);
        image_ = XShmCreateImage(display, DefaultVisual(display, screen),
                                 DefaultDepth(display, screen), ZPixmap, nullptr, &segment_,
                                 DisplayWidth(display, screen), DisplayHeight(display, screen));
        if (!image_) return;
        // Marked for removal at once: the segment then goes away with the last detach, even if
        // this process is killed.
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height,
                   IPC_CREAT | 0600);
        segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (segment_.shmaddr == reinterpret_cast<char*>(-1)) return;
        image_->data = segment_.shmaddr;
        segment_.readOnly = False;
        attached_ = XShmAttach(display, &segment_);
        XSync(display, False);
    }

    Display* display_;
    XShmSegmentInfo segment_{
        .shmseg = 0, .shmid = -1, .shmaddr = reinterpret_cast<char*>(-1), .readOnly = False};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

int fail(std::string_view reason) {
    std::fprintf(stderr, "page_watch: %.*s\n", static_cast<int>(reason.size()), reason.data());
    return 1;
}

std::expected<DisplayPtr, std::string> open_display() {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return std::unexpected("cannot open the X display (is DISPLAY set?)");
    return display;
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

int launch(const char* log, char** argv) {
    auto display = open_display();
    if (!display) return fail(display.error());
    Display* dpy = display->get();
    auto screen = ScreenImage::open(dpy);
    if (!screen) return fail(screen.error());
    int damage_event = 0, damage_error = 0;
    if (!XDamageQueryExtension(dpy, &damage_event, &damage_error))
        return fail("the X server has no DAMAGE extension");
    // A page left over from an earlier run would be taken for this one's.
    if (!(*screen)->grab()) return fail("cannot read the screen");
    if (page_finder::find_start_button(**screen)) return fail("the screen shows the page already");
    // Every drawing on screen, the program's windows included, marks the root as damaged; the
    // screen is only looked at after such a mark, so the watcher costs next to nothing while the
    // program starts.
    const Damage damage = XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportNonEmpty);
    XSync(dpy, False);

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
        pollfd connection{.fd = ConnectionNumber(dpy), .events = POLLIN, .revents = 0};
        if (!XPending(dpy) && poll(&connection, 1, 100) <= 0) continue;
        bool damaged = false;
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            damaged = damaged || event.type == damage_event + XDamageNotify;
        }
        if (!damaged) continue;
        XDamageSubtract(dpy, damage, None, None);
        if ((*screen)->grab()) button = page_finder::find_start_button(**screen);
    }
    const auto painted = Clock::now();
    XDamageDestroy(dpy, damage);
    XSync(dpy, False);

    std::printf("pid=%d first_paint_ms=%.1f start_x=%d start_y=%d\n", static_cast<int>(pid),
                std::chrono::duration<double, std::milli>(painted - started).count(), button->x,
                button->y);
    std::fflush(stdout);
    waitpid(pid, nullptr, 0);
    return 0;
}

int scrolling() {
    auto display = open_display();
    if (!display) return fail(display.error());
    auto screen = ScreenImage::open(display->get());
    if (!screen) return fail(screen.error());
    const auto top = [&] {
        return (*screen)->grab() ? page_finder::top_of_text(**screen) : std::nullopt;
    };
    const auto before = top();
    if (!before) return fail("no teleprompter text on screen");
    const auto started = Clock::now();
    int shift = 0;
    while (shift < scroll_min_shift && Clock::now() - started < scroll_wait) {
        std::this_thread::sleep_for(scroll_poll);
        if (const auto now = top()) shift = *before - *now;
    }
    std::printf(
        "shift_px=%d after_ms=%lld\n", shift,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
    return shift >= scroll_min_shift ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "launch" && argc > 3) return launch(argv[2], argv + 3);
    if (command == "scrolling" && argc == 2) return scrolling();
    std::fprintf(stderr,
                 "usage: page_watch launch <log file> <program> [arguments...]\n"
                 "       page_watch scrolling\n");
    return 2;
}
