#include "platform/system.hpp"

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace windhover {

bool relaunch_self() noexcept {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const std::string program = self.string();
    std::array<char*, 2> argv = {const_cast<char*>(program.c_str()), nullptr};
    // This environment with the marker, built apart: other threads may read the environment.
    std::string marker = std::string(restart_marker) + "=1";
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, marker.c_str(), std::strlen(restart_marker) + 1) != 0)
            environment.push_back(*entry);
    environment.push_back(marker.data());
    environment.push_back(nullptr);
    pid_t child = 0;
    return posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(),
                       environment.data()) == 0;
}

}  // namespace windhover
