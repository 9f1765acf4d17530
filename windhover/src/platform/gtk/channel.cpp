#include "platform/gtk/channel.hpp"

#include <glib-unix.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace windhover::gtk {
namespace {

// What leads every frame on the wire.
struct Head {
    std::uint32_t kind;
    std::uint32_t flags;
    std::uint64_t id;
};
static_assert(sizeof(Head) == max_frame_bytes - max_inline_bytes);

constexpr std::uint32_t last_kind = static_cast<std::uint32_t>(FrameKind::released);
// Frames read in one turn of the loop before others get theirs.
constexpr int frames_per_turn = 64;

}  // namespace

std::expected<Frame, std::string> text_frame(FrameKind kind, std::uint64_t id, std::string text) {
    Frame frame{.kind = kind, .flags = 0, .id = id, .text = {}, .files = {}};
    if (text.size() <= max_inline_bytes) {
        frame.text = std::move(text);
        return frame;
    }
    auto file = sealed_copy({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!file) return std::unexpected(file.error());
    frame.flags = text_in_file;
    frame.files.push_back(std::move(*file));
    return frame;
}

std::expected<std::string, std::string> frame_text(Frame& frame, std::size_t limit) {
    if (!(frame.flags & text_in_file)) {
        if (frame.text.size() > limit) return std::unexpected(std::string("too many bytes"));
        return std::move(frame.text);
    }
    if (frame.files.empty()) return std::unexpected(std::string("the frame lacks its text"));
    if (frame.text.size() > limit) return std::unexpected(std::string("too many bytes"));
    const auto size = sealed_size(frame.files.front().get(), limit - frame.text.size());
    if (!size) return std::unexpected(size.error());
    std::string text = std::move(frame.text);
    const auto inline_part = text.size();
    text.resize(inline_part + *size);
    auto read = read_into(frame.files.front().get(),
                          {reinterpret_cast<std::uint8_t*>(text.data()) + inline_part, *size});
    if (!read) return std::unexpected(read.error());
    return text;
}

std::string call_text(std::string_view key, std::string_view command, std::string_view args) {
    const std::array<std::uint32_t, 2> lengths{static_cast<std::uint32_t>(key.size()),
                                               static_cast<std::uint32_t>(command.size())};
    std::string text(sizeof(lengths), '\0');
    std::memcpy(text.data(), lengths.data(), sizeof(lengths));
    text.reserve(text.size() + key.size() + command.size() + args.size());
    text.append(key).append(command).append(args);
    return text;
}

std::expected<CallParts, std::string> call_parts(std::string_view text) {
    std::array<std::uint32_t, 2> lengths{};
    if (text.size() < sizeof(lengths))
        return std::unexpected(std::string("bridge message is malformed"));
    std::memcpy(lengths.data(), text.data(), sizeof(lengths));
    text.remove_prefix(sizeof(lengths));
    if (lengths[0] > text.size() || lengths[1] > text.size() - lengths[0])
        return std::unexpected(std::string("bridge message is malformed"));
    return CallParts{.key = text.substr(0, lengths[0]),
                     .command = text.substr(lengths[0], lengths[1]),
                     .args = text.substr(lengths[0] + lengths[1])};
}

std::expected<std::pair<Descriptor, Descriptor>, std::string> Channel::pair() {
    std::array<int, 2> ends{-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends.data()) != 0)
        return std::unexpected(std::string("cannot make a channel: ") + std::strerror(errno));
    return std::pair{Descriptor(ends[0]), Descriptor(ends[1])};
}

bool Channel::is_channel(int socket) {
    int type = 0;
    socklen_t length = sizeof(type);
    sockaddr_storage address{};
    socklen_t address_length = sizeof(address);
    return ::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) == 0 &&
           type == SOCK_SEQPACKET &&
           ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &address_length) == 0 &&
           address.ss_family == AF_UNIX;
}

Channel::Channel(Descriptor socket, Receive receive, HangUp hang_up)
    : socket_(std::move(socket)),
      listener_(std::make_shared<Listener>(
          Listener{.receive = std::move(receive), .hang_up = std::move(hang_up), .alive = true})),
      buffer_(max_frame_bytes) {
    // A received end may have come blocking; the loop must never wait on it.
    g_unix_set_fd_nonblocking(socket_.get(), TRUE, nullptr);
    read_watch_ = g_unix_fd_add_full(G_PRIORITY_DEFAULT, socket_.get(),
                                     static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                     &Channel::on_readable, this, nullptr);
}

Channel::~Channel() {
    listener_->alive = false;
    if (read_watch_) g_source_remove(read_watch_);
    if (write_watch_) g_source_remove(write_watch_);
}

Channel::Sent Channel::send_now(Frame& frame) {
    Head head{.kind = static_cast<std::uint32_t>(frame.kind), .flags = frame.flags, .id = frame.id};
    std::array<iovec, 2> parts{iovec{&head, sizeof(head)},
                               iovec{const_cast<char*>(frame.text.data()), frame.text.size()}};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * max_frame_files)> control{};
    msghdr message{};
    message.msg_iov = parts.data();
    message.msg_iovlen = parts.size();
    if (!frame.files.empty()) {
        const auto count = std::min(frame.files.size(), max_frame_files);
        message.msg_control = control.data();
        message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
        auto* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * count);
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = frame.files[i].get();
            std::memcpy(CMSG_DATA(header) + i * sizeof(int), &fd, sizeof(int));
        }
    }
    for (;;) {
        if (::sendmsg(socket_.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) {
            if (!frame.files.empty())
                untaken_.push_back(
                    {.id = frame.id, .held = std::move(frame.held), .keep = std::move(frame.keep)});
            return Sent::whole;
        }
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Sent::full : Sent::broken;
    }
}

bool Channel::send(Frame frame) {
    if (broken_ || frame.files.size() > max_frame_files) return false;
    if (waiting_.empty()) {
        switch (send_now(frame)) {
            case Sent::whole:
                return true;
            case Sent::broken:
                broken_ = true;
                untaken_.clear();
                kept_.clear();
                return false;
            case Sent::full:
                break;
        }
    }
    waiting_.push_back(std::move(frame));
    if (!write_watch_)
        write_watch_ = g_unix_fd_add_full(G_PRIORITY_DEFAULT, socket_.get(), G_IO_OUT,
                                          &Channel::on_writable, this, nullptr);
    return true;
}

bool Channel::flush() {
    while (!waiting_.empty()) {
        switch (send_now(waiting_.front())) {
            case Sent::whole:
                waiting_.pop_front();
                break;
            case Sent::full:
                return false;
            case Sent::broken:
                broken_ = true;
                waiting_.clear();
                untaken_.clear();
                kept_.clear();
                return false;
        }
    }
    return true;
}

gboolean Channel::on_writable(gint, GIOCondition, gpointer self) {
    auto& channel = *static_cast<Channel*>(self);
    if (!channel.flush() && !channel.broken_) return G_SOURCE_CONTINUE;
    channel.write_watch_ = 0;  // all sent, or the other side has gone: the reader hears of it
    return G_SOURCE_REMOVE;
}

std::expected<std::optional<Frame>, bool> Channel::read_one() {
    Head head{};
    std::array<iovec, 2> parts{iovec{&head, sizeof(head)}, iovec{buffer_.data(), buffer_.size()}};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * max_frame_files)> control{};
    msghdr message{};
    message.msg_iov = parts.data();
    message.msg_iovlen = parts.size();
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    ssize_t got = 0;
    do {
        got = ::recvmsg(socket_.get(), &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;
    if (got <= 0) return std::unexpected(false);

    // Whatever came, the descriptors are ours to close.
    Frame frame;
    for (auto* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        const auto count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            frame.files.emplace_back(fd);
        }
    }
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ||
        static_cast<std::size_t>(got) < sizeof(head) || head.kind == 0 || head.kind > last_kind)
        return std::unexpected(false);
    frame.kind = static_cast<FrameKind>(head.kind);
    frame.flags = head.flags;
    frame.id = head.id;
    frame.text.assign(buffer_.data(), static_cast<std::size_t>(got) - sizeof(head));
    return frame;
}

bool Channel::bookkeeping(const Frame& frame) {
    switch (frame.kind) {
        case FrameKind::taken:
            if (!untaken_.empty()) untaken_.pop_front();
            return true;
        case FrameKind::kept:
            // Said while the frame is being read, before it is taken: it is the oldest untaken.
            if (!untaken_.empty() && untaken_.front().id == frame.id && untaken_.front().keep)
                kept_.insert_or_assign(frame.id, std::move(untaken_.front().keep));
            return true;
        case FrameKind::released:
            kept_.erase(frame.id);
            return true;
        default:
            return false;
    }
}

gboolean Channel::on_readable(gint, GIOCondition, gpointer self) {
    auto& channel = *static_cast<Channel*>(self);
    const auto listener = channel.listener_;
    for (int i = 0; i < frames_per_turn; ++i) {
        auto frame = channel.read_one();
        if (!frame) {
            channel.read_watch_ = 0;
            channel.broken_ = true;
            listener->hang_up();
            return G_SOURCE_REMOVE;
        }
        if (!*frame) return G_SOURCE_CONTINUE;
        if (channel.bookkeeping(**frame)) continue;
        // The receiver reads a frame's files while it handles it, so once it returns they are
        // taken, and the sender may let go of what it counted for them.
        const bool with_files = !(*frame)->files.empty();
        listener->receive(std::move(**frame));
        if (!listener->alive) return G_SOURCE_REMOVE;
        if (with_files)
            channel.send(
                Frame{.kind = FrameKind::taken, .flags = 0, .id = 0, .text = {}, .files = {}});
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace windhover::gtk
