#include "platform/system.hpp"

#include <windows.h>

#include <string>

#include "platform/win32/system/wide_text.hpp"

namespace windhover {

bool relaunch_self() noexcept {
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) return false;
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    // The command line is the quoted program path alone: the application takes no arguments.
    std::wstring command_line = L"\"" + program + L"\"";
    // The new instance inherits this environment with the marker, which this one then drops.
    const auto marker = win32::widen(restart_marker);
    SetEnvironmentVariableW(marker.c_str(), L"1");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                                        FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(marker.c_str(), nullptr);
    if (!started) return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace windhover
