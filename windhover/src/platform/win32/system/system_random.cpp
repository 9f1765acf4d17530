#include "platform/system.hpp"
#include "windhover/error.hpp"

#include <windows.h>

#include <bcrypt.h>

#include <limits>

#include "platform/win32/system/wide_text.hpp"

namespace windhover {

Expected<void> system_random_bytes(std::span<unsigned char> bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<ULONG>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max()));
        const NTSTATUS status =
            BCryptGenRandom(nullptr, bytes.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0)
            return platform_error("no random source: " +
                                  win32::error_text(static_cast<unsigned long>(status)));
        bytes = bytes.subspan(chunk);
    }
    return {};
}

}  // namespace windhover
