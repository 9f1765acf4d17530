// The image decodings the shell has started, where a test can see them while a page is busy:
// the probe is linked with `--wrap=gdk_pixbuf_loader_new_with_type`, so every decoding of an image
// file (which makes one loader, of the file's format) passes through here and adds one byte to the
// file named by KESTRAVA_PROBE_DECODES. The file's size is the count.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

extern "C" void* __real_gdk_pixbuf_loader_new_with_type(const char* type, void** error);

extern "C" void* __wrap_gdk_pixbuf_loader_new_with_type(const char* type, void** error) {
    static const int fd = [] {
        const char* path = std::getenv("KESTRAVA_PROBE_DECODES");
        return path ? ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
    }();
    if (fd >= 0) {
        // A byte not written leaves the count short: the test's bounds then fail, not pass.
        const auto written = ::write(fd, "d", 1);
        static_cast<void>(written);
    }
    return __real_gdk_pixbuf_loader_new_with_type(type, error);
}
