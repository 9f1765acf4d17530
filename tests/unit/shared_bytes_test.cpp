// Bytes passed between the shell and its web process as sealed memory files: what is sent comes
// back whole, a file its sender could still change is refused, and an answer written into answer
// memory is sent as that very file.

#include "platform/gtk/shared_bytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gtk/answer_memory.hpp"

namespace {

using windhover::ByteBuffer;
using windhover::gtk::answer_buffer;
using windhover::gtk::AnswerMemory;
using windhover::gtk::Descriptor;
using windhover::gtk::read_into;
using windhover::gtk::sealed_copy;
using windhover::gtk::sealed_file;
using windhover::gtk::sealed_size;

// What a receiver finds in a sent file: sealed, so the sender can no longer write, grow or shrink
// it, and holding exactly `bytes`.
void expect_received(const Descriptor& file, const std::vector<std::uint8_t>& bytes) {
    const auto size = bytes.size();
    EXPECT_LT(::write(file.get(), "x", 1), 0) << size;
    EXPECT_NE(::ftruncate(file.get(), static_cast<off_t>(size + 1)), 0) << size;
    const auto received = sealed_size(file.get(), size);
    ASSERT_TRUE(received) << received.error();
    ASSERT_EQ(*received, size);
    std::vector<std::uint8_t> back(size);
    ASSERT_TRUE(read_into(file.get(), back));
    EXPECT_EQ(back, bytes);
}

TEST(SharedBytes, ArriveWholeAtEverySize) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{3} << 20}) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
        auto file = sealed_copy(bytes);
        ASSERT_TRUE(file) << file.error();
        expect_received(*file, bytes);
    }
}

TEST(SharedBytes, RefusesAFileTooLargeOrNotSealed) {
    auto file = sealed_copy(std::vector<std::uint8_t>(100, 1));
    ASSERT_TRUE(file);
    EXPECT_EQ(sealed_size(file->get(), 99).error(), "too many bytes");

    Descriptor open_file(::memfd_create("unsealed", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    ASSERT_EQ(::write(open_file.get(), "abc", 3), 3);
    EXPECT_EQ(sealed_size(open_file.get(), 100).error(), "the bytes are not sealed");

    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    Descriptor reading(pipe_ends[0]), writing(pipe_ends[1]);
    EXPECT_EQ(sealed_size(reading.get(), 100).error(), "the bytes are not a file");
}

// The name of the memory file behind a descriptor, as the kernel shows it.
std::string file_name(const Descriptor& file) {
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(file.get()));
}

TEST(AnswerMemory, IsSentAsItsOwnFileCutToTheAnswer) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{4097}, std::size_t{3} << 20}) {
        // Room for one byte more than is answered, as a whole-file read asks for.
        auto buffer = answer_buffer(size + 1);
        ASSERT_EQ(buffer.size(), size + 1);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer.data()[i] = static_cast<std::uint8_t>(i * 5 + 1);
        const std::vector<std::uint8_t> written(buffer.data().begin(),
                                                buffer.data().begin() + size);
        buffer.shrink(size);

        auto file = sealed_file(buffer);
        ASSERT_TRUE(file) << file.error();
        EXPECT_TRUE(buffer.empty());
        EXPECT_NE(file_name(*file).find("windhover-answer"), std::string::npos) << size;
        expect_received(*file, written);
    }
}

// A file read into answer memory by the kernel: all of it, a shorter file to its end, and from a
// pipe, which the kernel may not copy from, as far as it took, the rest read on into the memory.
TEST(AnswerMemory, IsFilledFromAFileByTheKernelAndReadOnWhereItStops) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("answer-memory-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        std::size_t size, room;
        bool pipe;
    };
    for (const auto& c : {Case{1, 1, false}, Case{4096, 4096, false}, Case{4097, 4097, false},
                          Case{std::size_t{3} << 20, std::size_t{3} << 20, false},
                          Case{10, 4096, false}, Case{5000, 5000, true}}) {
        std::vector<std::uint8_t> bytes(c.size);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
        Descriptor source;
        if (c.pipe) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            source = Descriptor(ends[0]);
            const Descriptor writer(ends[1]);
            ASSERT_EQ(::write(writer.get(), bytes.data(), bytes.size()),
                      static_cast<ssize_t>(bytes.size()));
        } else {
            const auto path = folder / "file";
            const Descriptor writer(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
            ASSERT_EQ(::write(writer.get(), bytes.data(), bytes.size()),
                      static_cast<ssize_t>(bytes.size()));
            source = Descriptor(::open(path.c_str(), O_RDONLY));
        }
        auto buffer = answer_buffer(c.room);
        auto* memory = dynamic_cast<AnswerMemory*>(buffer.storage());
        ASSERT_NE(memory, nullptr);
        auto taken = memory->take_from(source.get(), c.room);
        if (!c.pipe) {
            EXPECT_EQ(taken, c.size) << c.size;
        }
        ASSERT_LE(taken, c.size);
        while (taken < c.size) {
            const auto n = ::read(source.get(), buffer.data().data() + taken, c.size - taken);
            ASSERT_GT(n, 0);
            taken += static_cast<std::size_t>(n);
        }
        char past = 0;
        EXPECT_EQ(::read(source.get(), &past, 1), 0) << "the file read on from where it stopped";
        buffer.shrink(c.size);
        auto file = sealed_file(buffer);
        ASSERT_TRUE(file) << file.error();
        expect_received(*file, bytes);
    }
    std::filesystem::remove_all(folder);
}

TEST(AnswerMemory, OtherBytesAreSentAsASealedCopyAndMemoryIsSealedOnce) {
    ByteBuffer heap(std::vector<std::uint8_t>{9, 8, 7});
    auto copy = sealed_file(heap);
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_NE(file_name(*copy).find("windhover-bytes"), std::string::npos);
    EXPECT_EQ(sealed_size(copy->get(), 3).value_or(0), 3u);

    auto memory = AnswerMemory::make(8);
    ASSERT_TRUE(memory) << memory.error();
    ASSERT_TRUE((*memory)->seal(8));
    EXPECT_TRUE((*memory)->memory().empty());
    EXPECT_EQ((*memory)->seal(8).error(), "the answer was already sent");
}

}  // namespace
