#include "platform/win32/profile_lock.hpp"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cwctype>
#include <thread>

#include "platform/system.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace windhover::win32 {
namespace {

constexpr const wchar_t* window_class = L"WindhoverProfile";
// A running instance answers at once from its loop; one that does not is hung or going.
constexpr UINT answer_wait_ms = 5000;
// A first instance that has just taken the mutex is about to make its window: a later start
// looks again for a while before it gives up on presenting it.
constexpr int find_tries = 50;
constexpr auto find_pause = std::chrono::milliseconds(100);

// The profile's name among the session's objects: its folder, case folded as the file system
// compares names, hashed (FNV-1a, 64 bits) to fit an object name.
std::wstring profile_name(const std::filesystem::path& folder) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto normal = folder.lexically_normal();
    for (const wchar_t unit : normal.native()) {
        hash ^= static_cast<std::uint64_t>(std::towlower(unit));
        hash *= 0x100000001b3ull;
    }
    wchar_t text[17];
    for (int i = 15; i >= 0; --i, hash >>= 4) text[i] = L"0123456789abcdef"[hash & 15];
    text[16] = L'\0';
    return std::wstring(L"windhover-profile-") + text;
}

UINT present_message() {
    static const UINT message = RegisterWindowMessageW(L"WindhoverProfilePresent");
    return message;
}

LRESULT CALLBACK profile_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

class HeldProfile final : public ProfileLock {
  public:
    HeldProfile(HANDLE mutex, std::function<void()> present)
        : mutex_(mutex), present_(std::move(present)) {}
    ~HeldProfile() override {
        if (window_) DestroyWindow(window_);
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }

    // Without the window the profile is still held; only no later start can present this one.
    void listen(const std::wstring& name) {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = profile_procedure;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = window_class;
        if (!RegisterClassExW(&description) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
        window_ = CreateWindowExW(0, window_class, name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    void present() const { present_(); }

  private:
    HANDLE mutex_;
    std::function<void()> present_;
    HWND window_ = nullptr;
};

LRESULT CALLBACK profile_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == present_message()) {
        if (const auto* held =
                reinterpret_cast<const HeldProfile*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            held->present();
        return 1;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Asks the instance owning the profile to present itself, letting it take the foreground, and
// waits until it has. Best effort: the later start ends either way.
void ask_to_present(const std::wstring& name) {
    for (int attempt = 0; attempt < find_tries; ++attempt) {
        if (const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, window_class, name.c_str())) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner) AllowSetForegroundWindow(owner);
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(window, present_message(), 0, 0, SMTO_ABORTIFHUNG, answer_wait_ms,
                                &answer);
            return;
        }
        std::this_thread::sleep_for(find_pause);
    }
}

}  // namespace

// Whether this process was started by a restart; the marker goes with this process.
bool restarted() {
    const auto marker = widen(restart_marker);
    if (GetEnvironmentVariableW(marker.c_str(), nullptr, 0) == 0) return false;
    SetEnvironmentVariableW(marker.c_str(), nullptr);
    return true;
}

std::expected<std::unique_ptr<ProfileLock>, std::string> claim_profile(
    const std::filesystem::path& folder, std::function<void()> present) {
    const bool waits = restarted();
    const auto name = profile_name(folder);
    const auto object = L"Local\\" + name;
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, object.c_str());
    if (!mutex)
        return std::unexpected("cannot make the profile's lock (error " +
                               std::to_string(GetLastError()) + ")");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // A restarted instance waits for the one that started it; any other start hands over.
        if (!waits) {
            CloseHandle(mutex);
            ask_to_present(name);
            return nullptr;
        }
        const DWORD waited = WaitForSingleObject(mutex, INFINITE);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            CloseHandle(mutex);
            return std::unexpected(std::string("cannot wait for the profile's lock"));
        }
    }
    auto held = std::make_unique<HeldProfile>(mutex, std::move(present));
    held->listen(name);
    return held;
}

}  // namespace windhover::win32
