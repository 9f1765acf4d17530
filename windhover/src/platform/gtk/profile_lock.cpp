#include "platform/gtk/profile_lock.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/gtk/shared_bytes.hpp"
#include "platform/system.hpp"

namespace windhover::gtk {
namespace {

constexpr std::string_view present_request = "present\n";
// How long a later start waits for the running instance to take its request: a running
// instance answers at once from its loop; one that does not is hung or going.
constexpr int answer_wait_ms = 1000;
// A first instance that has just taken the lock is about to listen: a later start tries again
// for a while before it gives up on presenting it.
constexpr int connect_tries = 50;
constexpr auto connect_pause = std::chrono::milliseconds(100);

std::string error_text(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The socket's address, or nothing when its path is too long for one.
std::optional<sockaddr_un> address_of(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto& path = socket.native();
    if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// A folder of this user's alone, made if need be: the socket in it is then reachable by no
// other user.
bool private_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

class HeldProfile final : public ProfileLock {
  public:
    HeldProfile(Descriptor lock, std::function<void()> present)
        : lock_(std::move(lock)), present_(std::move(present)) {}
    ~HeldProfile() override {
        if (watch_) g_source_remove(watch_);
        if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
    }

    // Listens for later starts; without a socket the profile is still held, only no later start
    // can bring this one to the front.
    void listen(const std::filesystem::path& folder) {
        if (!private_folder(folder)) return;
        const auto path = folder / "socket";
        const auto address = address_of(path);
        if (!address) return;
        // Whatever lies there was left by an instance that held the lock before: it is gone.
        ::unlink(path.c_str());
        Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket.get() < 0 ||
            ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) !=
                0 ||
            ::listen(socket.get(), 8) != 0)
            return;
        socket_ = std::move(socket);
        socket_path_ = path;
        watch_ = g_unix_fd_add(socket_.get(), G_IO_IN, &HeldProfile::on_request, this);
    }

  private:
    // A later start of the same user asks to be shown this instance; anyone else is ignored.
    static gboolean on_request(gint, GIOCondition, gpointer data) {
        auto& self = *static_cast<HeldProfile*>(data);
        Descriptor peer(::accept4(self.socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (peer.get() < 0) return G_SOURCE_CONTINUE;
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
            credentials.uid != ::geteuid())
            return G_SOURCE_CONTINUE;
        // The request is a few bytes sent at once; a peer that sends nothing in time is dropped.
        pollfd readable{.fd = peer.get(), .events = POLLIN, .revents = 0};
        std::array<char, 16> request{};
        if (::poll(&readable, 1, answer_wait_ms) != 1) return G_SOURCE_CONTINUE;
        const auto got = ::recv(peer.get(), request.data(), request.size(), MSG_DONTWAIT);
        if (got != static_cast<ssize_t>(present_request.size()) ||
            std::string_view(request.data(), present_request.size()) != present_request)
            return G_SOURCE_CONTINUE;
        self.present_();
        // Closing `peer` tells the later start that its request was taken.
        return G_SOURCE_CONTINUE;
    }

    Descriptor lock_;
    std::function<void()> present_;
    Descriptor socket_;
    std::filesystem::path socket_path_;
    guint watch_ = 0;
};

// Asks the instance holding the profile to present itself, and waits until it has taken the
// request. Best effort: the later start ends either way.
void ask_to_present(const std::filesystem::path& folder) {
    const auto address = address_of(folder / "socket");
    if (!address) return;
    for (int attempt = 0; attempt < connect_tries; ++attempt) {
        Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (socket.get() < 0) return;
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address),
                      sizeof(*address)) == 0) {
            if (::send(socket.get(), present_request.data(), present_request.size(),
                       MSG_NOSIGNAL) != static_cast<ssize_t>(present_request.size()))
                return;
            pollfd closed{.fd = socket.get(), .events = POLLIN, .revents = 0};
            ::poll(&closed, 1, answer_wait_ms);
            return;
        }
        std::this_thread::sleep_for(connect_pause);
    }
}

}  // namespace

std::expected<std::unique_ptr<ProfileLock>, std::string> claim_profile(
    const std::filesystem::path& folder, std::function<void()> present) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected("cannot make " + folder.string() + ": " + error.message());
    Descriptor lock(::open((folder / "instance.lock").c_str(),
                           O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) return std::unexpected(error_text("cannot open the profile's lock"));

    // A restarted instance waits for the one that started it; the marker goes with this process.
    const bool restarted = std::getenv(restart_marker) != nullptr;
    if (restarted) ::unsetenv(restart_marker);
    int locked = 0;
    do {
        locked = ::flock(lock.get(), restarted ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (errno != EWOULDBLOCK) return std::unexpected(error_text("cannot lock the profile"));
        ask_to_present(folder / "instance");
        return nullptr;
    }
    auto held = std::make_unique<HeldProfile>(std::move(lock), std::move(present));
    held->listen(folder / "instance");
    return held;
}

}  // namespace windhover::gtk
