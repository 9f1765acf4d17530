#include "platform/gtk/answer_memory.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace windhover::gtk {
namespace {

std::string system_error(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::expected<std::unique_ptr<AnswerMemory>, std::string> AnswerMemory::make(std::size_t size) {
    Descriptor file(::memfd_create("windhover-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (file.get() < 0) return std::unexpected(system_error("cannot make a memory file"));
    if (::ftruncate(file.get(), static_cast<off_t>(size)) != 0)
        return std::unexpected(system_error("cannot size a memory file"));
    void* mapping = nullptr;
    if (size > 0) {
        // Not populated: a file copied in by the kernel makes its pages as it writes them, with
        // no zeroing first; a command writing into `memory()` prepares the pages itself.
        mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
        if (mapping == MAP_FAILED) return std::unexpected(system_error("cannot map a memory file"));
    }
    return std::make_unique<AnswerMemory>(Made{}, std::move(file), mapping, size);
}

AnswerMemory::~AnswerMemory() {
    unmap();
}

void AnswerMemory::unmap() {
    if (mapping_) ::munmap(mapping_, size_);
    mapping_ = nullptr;
}

std::span<std::uint8_t> AnswerMemory::memory() {
    if (!mapping_) return {};
    return {static_cast<std::uint8_t*>(mapping_), size_};
}

std::size_t AnswerMemory::take_from(std::intptr_t file, std::size_t size) {
    if (file_.get() < 0) return 0;
    size = std::min(size, size_);
    if (::lseek(file_.get(), 0, SEEK_SET) != 0) return 0;
    std::size_t taken = 0;
    while (taken < size) {
        const auto n = ::sendfile(file_.get(), static_cast<int>(file), nullptr, size - taken);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end, or a file the kernel cannot copy from: read on as usual
        taken += static_cast<std::size_t>(n);
    }
    return taken;
}

std::expected<Descriptor, std::string> AnswerMemory::seal(std::size_t size) {
    if (file_.get() < 0) return std::unexpected(std::string("the answer was already sent"));
    // The kernel refuses the write seal while a writable mapping of the file remains.
    unmap();
    Descriptor file = std::move(file_);
    if (size < size_ && ::ftruncate(file.get(), static_cast<off_t>(size)) != 0)
        return std::unexpected(system_error("cannot size a memory file"));
    size_ = 0;
    if (::fcntl(file.get(), F_ADD_SEALS,
                F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return std::unexpected(system_error("cannot seal a memory file"));
    return file;
}

ByteBuffer answer_buffer(std::size_t size) {
    auto memory = AnswerMemory::make(size);
    if (!memory) return Bytes(size);
    return ByteBuffer(std::move(*memory));
}

std::expected<Descriptor, std::string> sealed_file(ByteBuffer& buffer) {
    if (auto* memory = dynamic_cast<AnswerMemory*>(buffer.storage())) {
        auto file = memory->seal(buffer.size());
        buffer = ByteBuffer();
        return file;
    }
    return sealed_copy(buffer.data());
}

}  // namespace windhover::gtk
