// Stamps the app's calls where they reach the UI process's main thread: as the shell reads a call
// frame from a page's channel. The probe is linked with `--wrap=recvmsg`, which sends the shell's
// own calls of recvmsg through here (and no library's), so the shell runs its code unchanged.
#include <sys/socket.h>

#include <cstdint>
#include <cstring>

#include "message_arrivals.hpp"

extern "C" ssize_t __real_recvmsg(int socket, msghdr* message, int flags);

extern "C" ssize_t __wrap_recvmsg(int socket, msghdr* message, int flags) {
    const auto got = __real_recvmsg(socket, message, flags);
    // A frame leads with its kind; a call's is 1 (platform/gtk/channel.hpp).
    std::uint32_t kind = 0;
    if (got >= static_cast<ssize_t>(sizeof(kind)) && message->msg_iovlen > 0 &&
        message->msg_iov[0].iov_len >= sizeof(kind)) {
        std::memcpy(&kind, message->msg_iov[0].iov_base, sizeof(kind));
        if (auto* arrivals = bench::MessageArrivals::current(); arrivals && kind == 1)
            arrivals->stamp();
    }
    return got;
}
