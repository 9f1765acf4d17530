// Starts a program as its debugger, with standard error going to a file, and reports how it
// ended: the exception that ended it with its fail-fast code, its exit code, and how many
// top-level windows it had at that moment. Usage: launch_probe PROGRAM STDERR_FILE
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Windows {
    DWORD process;
    int count = 0;
};

BOOL CALLBACK count_window(HWND window, LPARAM data) {
    auto& windows = *reinterpret_cast<Windows*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == windows.process) ++windows.count;
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: launch_probe PROGRAM STDERR_FILE\n");
        return 2;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE errors = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (errors == INVALID_HANDLE_VALUE) return 2;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = errors;
    startup.hStdError = errors;
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS,
                        nullptr, nullptr, &startup, &process))
        return 2;
    CloseHandle(errors);

    DWORD exception = 0, windows_at_end = 0;
    ULONG_PTR fail_fast_code = 0;
    bool first_breakpoint_seen = false;
    DWORD exit_code = 0;
    for (bool running = true; running;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, 60000)) return 3;
        DWORD continuation = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case EXCEPTION_DEBUG_EVENT: {
                const auto& record = event.u.Exception.ExceptionRecord;
                if (record.ExceptionCode == EXCEPTION_BREAKPOINT && !first_breakpoint_seen) {
                    first_breakpoint_seen = true;  // the loader's own, at start
                    break;
                }
                if (!exception) {
                    exception = record.ExceptionCode;
                    if (record.NumberParameters > 0)
                        fail_fast_code = record.ExceptionInformation[0];
                    Windows windows{process.dwProcessId};
                    EnumWindows(&count_window, reinterpret_cast<LPARAM>(&windows));
                    windows_at_end = static_cast<DWORD>(windows.count);
                }
                continuation = DBG_EXCEPTION_NOT_HANDLED;
                break;
            }
            case CREATE_PROCESS_DEBUG_EVENT:
                CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                exit_code = event.u.ExitProcess.dwExitCode;
                running = false;
                break;
            default:
                break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continuation);
    }
    std::printf("exception=0x%08lx fail_fast_code=%llu exit_code=0x%08lx windows=%lu\n", exception,
                static_cast<unsigned long long>(fail_fast_code), exit_code, windows_at_end);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
