// Watches a window from the moment it maps until its page has painted, grabbing its pixels as
// fast as the X server hands them out. One line per frame:
//   <ms since the window became viewable> <white share> <background share> <accent pixels>
//   <the commonest colour, rrggbb>
// Usage: first_frames <title part> <background rrggbb> <accent rrggbb> <timeout s>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Rgb {
    int r, g, b;
};

Rgb parse(const char* hex) {
    const unsigned long v = std::strtoul(hex, nullptr, 16);
    return {static_cast<int>(v >> 16 & 0xff), static_cast<int>(v >> 8 & 0xff),
            static_cast<int>(v & 0xff)};
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

std::string title_of(Display* display, Window window) {
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr) XFree(data);
    return title;
}

// The client window whose title holds `part`, once the window manager lists it.
Window find(Display* display, const std::string& part) {
    const Atom list = XInternAtom(display, "_NET_CLIENT_LIST", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), list, 0, 4096, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        const auto* windows = reinterpret_cast<const Window*>(data);
        for (unsigned long i = 0; i < count && found == 0; ++i)
            if (title_of(display, windows[i]).find(part) != std::string::npos) found = windows[i];
    }
    if (data != nullptr) XFree(data);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: first_frames <title part> <background> <accent> <timeout>\n");
        return 2;
    }
    const std::string part = argv[1];
    const Rgb background = parse(argv[2]), accent = parse(argv[3]);
    const auto deadline = Clock::now() + std::chrono::seconds(std::atoi(argv[4]));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    XSetErrorHandler(ignore_errors);

    Window window = 0;
    while (window == 0 && Clock::now() < deadline) {
        window = find(display, part);
        if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (window == 0) {
        std::fprintf(stderr, "no window titled \"%s\" appeared\n", part.c_str());
        return 1;
    }

    std::optional<Clock::time_point> viewable;
    int painted_frames = 0;
    while (painted_frames < 3 && Clock::now() < deadline) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        if (!viewable) viewable = Clock::now();
        // Rows across the whole height, each full width: a white frame shows on every one of
        // them, and grabbing a few rows keeps the frames coming fast on a loaded machine.
        const auto grabbed = Clock::now();
        long pixels = 0, white = 0, plain = 0, accents = 0;
        std::map<unsigned long, long> colours;
        constexpr int rows = 24;
        for (int r = 0; r < rows; ++r) {
            const int y = attributes.height * (2 * r + 1) / (2 * rows);
            XImage* image =
                XGetImage(display, window, 0, y, attributes.width, 1, AllPlanes, ZPixmap);
            if (image == nullptr) continue;
            for (int x = 0; x < image->width; ++x) {
                const unsigned long p = XGetPixel(image, x, 0);
                const Rgb c{static_cast<int>(p >> 16 & 0xff), static_cast<int>(p >> 8 & 0xff),
                            static_cast<int>(p & 0xff)};
                ++pixels;
                ++colours[p & 0xffffff];
                if (c.r >= 235 && c.g >= 235 && c.b >= 235) ++white;
                if (near(c, background, 6)) ++plain;
                if (near(c, accent, 40)) ++accents;
            }
            XDestroyImage(image);
        }
        if (pixels == 0) continue;
        const auto most = std::ranges::max_element(
            colours, [](const auto& a, const auto& b) { return a.second < b.second; });
        const auto ms = std::chrono::duration<double, std::milli>(grabbed - *viewable).count();
        std::printf("%.1f %.4f %.4f %ld %06lx\n", ms, static_cast<double>(white) / pixels,
                    static_cast<double>(plain) / pixels, accents, most->first);
        std::fflush(stdout);
        painted_frames = accents > 20 ? painted_frames + 1 : 0;
    }
    XCloseDisplay(display);
    return painted_frames >= 3 ? 0 : 1;
}
