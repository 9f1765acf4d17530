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

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto launch_timeout = std::chrono::seconds(60);
// The Start button is about 230 px wide at the window's default size and 170 px at its smallest;
// its top padding gives 14 clean rows of gradient above the label.
constexpr int button_min_run = 120;
constexpr int button_min_rows = 8;
// The teleprompter text rises 33 px a second while scrolling; a busy machine may hold frames
// back for a while, so the text is given a few seconds to move.
constexpr auto scroll_wait = std::chrono::seconds(5);
constexpr auto scroll_poll = std::chrono::milliseconds(100);
constexpr int scroll_min_shift = 10;

struct Rgb {
    int r, g, b;
};

struct Point {
    int x, y;
};

// The Start button's fill, a diagonal gradient from #06b6d4 to #0284c7.
bool is_button_fill(Rgb c) {
    return c.r <= 16 && c.g >= 120 && c.g <= 195 && c.b >= 185 && c.b <= 222;
}

// The teleprompter text's gold, #e5a93c.
bool is_gold(Rgb c) {
    return std::abs(c.r - 0xe5) <= 10 && std::abs(c.g - 0xa9) <= 10 && std::abs(c.b - 0x3c) <= 12;
}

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

// The Start button: a block of rows, each with a long run of its gradient, lined up.
std::optional<Point> find_start_button(const ScreenImage& screen) {
    int streak = 0;
    int run_begin = 0, run_end = 0;
    for (int y = 0; y < screen.height(); ++y) {
        int best_begin = 0, best_end = 0;
        for (int x = 0; x < screen.width();) {
            if (!is_button_fill(screen.at(x, y))) {
                ++x;
                continue;
            }
            const int begin = x;
            while (x < screen.width() && is_button_fill(screen.at(x, y))) ++x;
            if (x - begin > best_end - best_begin) {
                best_begin = begin;
                best_end = x;
            }
        }
        const bool long_run = best_end - best_begin >= button_min_run;
        const bool lined_up = streak > 0 && best_begin < run_end && run_begin < best_end;
        streak = !long_run ? 0 : lined_up ? streak + 1 : 1;
        run_begin = best_begin;
        run_end = best_end;
        if (streak == button_min_rows) return Point{(run_begin + run_end) / 2, y - streak / 2};
    }
    return std::nullopt;
}

// The highest screen row showing teleprompter text.
std::optional<int> top_of_text(const ScreenImage& screen) {
    for (int y = 0; y < screen.height(); ++y) {
        int gold = 0;
        for (int x = 0; x < screen.width(); ++x) gold += is_gold(screen.at(x, y));
        if (gold >= 3) return y;
    }
    return std::nullopt;
}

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
    if (find_start_button(**screen)) return fail("the screen shows the page already");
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
        if ((*screen)->grab()) button = find_start_button(**screen);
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
    const auto top = [&] { return (*screen)->grab() ? top_of_text(**screen) : std::nullopt; };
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
