#include "platform/system.hpp"

#include <windows.h>

namespace windhover {

// The system's fail-fast end with "fatal application exit": no handler of ours or of the
// runtime library runs, and an attached debugger or the error reporter sees why. On x86-64
// the mechanism is interrupt 0x29 with the reason in ECX; mingw-w64 declares no intrinsic
// for it.
void fail_fast() noexcept {
    __asm__ __volatile__("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
    // Older systems without the interrupt's handler take it as an access violation; either
    // way the process does not come back here.
    TerminateProcess(GetCurrentProcess(), FAST_FAIL_FATAL_APP_EXIT);
    __builtin_unreachable();
}

}  // namespace windhover
