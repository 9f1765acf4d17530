#include "platform/gtk/shared_bytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace windhover::gtk {
namespace {

std::string system_error(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<Descriptor, std::string> sealed_copy(std::span<const std::uint8_t> bytes) {
    Descriptor file(::memfd_create("windhover-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (file.get() < 0) return std::unexpected(system_error("cannot make a memory file"));
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(system_error("cannot fill a memory file"));
        written += static_cast<std::size_t>(n);
    }
    // Sealed, the receiver can trust the size it sees and map it without the sender changing it.
    if (::fcntl(file.get(), F_ADD_SEALS,
                F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return std::unexpected(system_error("cannot seal a memory file"));
    return file;
}

std::expected<MappedBytes, std::string> MappedBytes::map(int fd, std::size_t limit) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::unexpected(system_error("cannot read the bytes"));
    if (!S_ISREG(status.st_mode)) return std::unexpected(std::string("the bytes are not a file"));
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size > limit) return std::unexpected(std::string("too many bytes"));
    // A file the sender could still shrink would fault the reader mid-copy.
    constexpr int needed = F_SEAL_SHRINK | F_SEAL_WRITE;
    if ((::fcntl(fd, F_GET_SEALS) & needed) != needed)
        return std::unexpected(std::string("the bytes are not sealed"));
    if (size == 0) return MappedBytes(nullptr, 0);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return std::unexpected(system_error("cannot map the bytes"));
    return MappedBytes(data, size);
}

MappedBytes::~MappedBytes() {
    if (data_) ::munmap(data_, size_);
}

}  // namespace windhover::gtk
