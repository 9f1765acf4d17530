#include "windhover/context_thread.hpp"

#include <windows.h>

#include <optional>

#include "platform/win32/system/wide_text.hpp"

namespace windhover {
namespace {

struct Job {
    BuildContext build;
    std::optional<std::expected<Context, std::string>> result;
};

// Thread descriptions exist from Windows 10 1607 on; older systems just leave it unnamed.
void name_this_thread() {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    const auto set = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (set) set(GetCurrentThread(), L"wh-context");
}

DWORD WINAPI run_job(void* raw) {
    auto& job = *static_cast<Job*>(raw);
    name_this_thread();
    job.result.emplace(job.build());
    return 0;
}

}  // namespace

std::expected<Context, std::string> run_on_context_thread(BuildContext build) {
    Job job{build, std::nullopt};
    // CreateThread rather than std::thread: only it can size the stack, and with this flag the
    // 8 MiB is reserved address space, committed page by page as the stack grows.
    HANDLE thread = CreateThread(nullptr, context_thread_stack, &run_job, &job,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        return std::unexpected("unable to create thread with 8MiB stack: " +
                               win32::error_text(GetLastError()));
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return std::move(*job.result);
}

}  // namespace windhover
