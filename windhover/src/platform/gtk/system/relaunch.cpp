#include "platform/system.hpp"

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

extern char** environ;

namespace windhover {

bool relaunch_self() noexcept {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const std::string program = self.string();
    std::array<char*, 2> argv = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    return posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace windhover
