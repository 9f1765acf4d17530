// A web process that replays the previous page's key: the probe is linked with `--wrap=recvmsg`,
// so the shell's reads of its page channels pass through here. The keys of the calls that arrive
// are noted as they change; once "plugin:scenario|replay_previous_key" has armed it, the next
// call frame has its key overwritten with the one the page before used, as a compromised web
// process could send it. The shell must refuse that call.
#include "stale_key.hpp"

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

extern "C" ssize_t __real_recvmsg(int socket, msghdr* message, int flags);

namespace {

std::atomic<bool> armed{false};
std::string current_key, previous_key;

// A call frame as the shell's channel reads it: a 16-byte head (kind 1 for a call, the flags, the
// call's id) and, inline, the lengths of the key and the command, the key, the command, the
// arguments. Frames whose text travels in a file are left alone.
constexpr std::size_t head = 16, lengths = 8;

}  // namespace

namespace probe {

void replay_previous_key() {
    armed = true;
}

}  // namespace probe

extern "C" ssize_t __wrap_recvmsg(int socket, msghdr* message, int flags) {
    const auto got = __real_recvmsg(socket, message, flags);
    if (got < static_cast<ssize_t>(head + lengths) || message->msg_iovlen < 2) return got;
    std::uint32_t kind = 0, frame_flags = 0, key_length = 0;
    std::memcpy(&kind, message->msg_iov[0].iov_base, sizeof(kind));
    std::memcpy(&frame_flags, static_cast<char*>(message->msg_iov[0].iov_base) + 4,
                sizeof(frame_flags));
    if (kind != 1 || (frame_flags & 1) != 0) return got;
    auto* text = static_cast<char*>(message->msg_iov[1].iov_base);
    std::memcpy(&key_length, text, sizeof(key_length));
    if (head + lengths + key_length > static_cast<std::size_t>(got)) return got;
    std::string key(text + lengths, key_length);
    if (key != current_key) previous_key = std::exchange(current_key, key);
    if (armed && !previous_key.empty() && previous_key.size() == key.size()) {
        std::memcpy(text + lengths, previous_key.data(), previous_key.size());
        armed = false;
    }
    return got;
}
