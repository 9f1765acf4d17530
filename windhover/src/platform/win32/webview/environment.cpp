#include "platform/win32/webview/environment.hpp"

#include <objbase.h>

#include "platform/win32/system/wide_text.hpp"

namespace windhover::win32::webview {

bool pump_until(const std::function<bool()>& done, DWORD timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    MSG message;
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        while (!done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

namespace {

struct StartFailure {
    std::string text;
    bool retry = true;
};

std::expected<Com<Environment>, StartFailure> start(CreateEnvironment factory,
                                                    const WebViewRuntime& runtime,
                                                    const std::filesystem::path& user_data) {
    auto outcome = std::make_shared<Creation<Environment>>();
    auto completed = creation_handler<EnvironmentCreated>(outcome);
    // Ask the runtime to join a browser process already serving this data folder.
    const HRESULT started =
        factory(true, runtime.fixed_version ? RuntimeKind::fixed_version : RuntimeKind::installed,
                user_data.c_str(), nullptr, completed.get());
    if (FAILED(started))
        return std::unexpected(
            StartFailure{"the WebView2 runtime cannot start: " + error_text(started)});
    if (!pump_until([&] { return outcome->done; }, start_timeout_ms))
        return std::unexpected(StartFailure{"the WebView2 runtime did not start in time", false});
    if (FAILED(outcome->result) || !outcome->made)
        return std::unexpected(
            StartFailure{"the WebView2 runtime cannot start: " + error_text(outcome->result)});
    return std::move(outcome->made);
}

// The client library may still own objects someone holds (a completion on its way, a thread of
// its own): it is freed only when it says it can go, and otherwise stays to the process's end.
void free_when_unused(LibraryHandle library) {
    using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
    const auto can_unload = reinterpret_cast<CanUnloadNow>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), "DllCanUnloadNow")));
    if (!can_unload || can_unload() != S_OK) static_cast<void>(library.release());
}

}  // namespace

std::expected<std::unique_ptr<WebEnvironment>, std::string> WebEnvironment::create(
    const WebViewRuntime& runtime, const std::filesystem::path& user_data) {
    std::unique_ptr<WebEnvironment> made(new WebEnvironment());
    // The runtime's objects live in the UI thread's single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(com) && com != RPC_E_CHANGED_MODE)
        return std::unexpected("cannot start COM for the web view: " + error_text(com));
    made->com_started_ = SUCCEEDED(com);

    std::error_code error;
    std::filesystem::create_directories(user_data, error);
    if (error)
        return std::unexpected("cannot make the web view's data folder " +
                               narrow(user_data.wstring()) + ": " + error.message());

    const auto library = client_library(runtime).make_preferred();
    made->library_.reset(LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!made->library_)
        return std::unexpected("cannot load the WebView2 runtime's " + narrow(library.wstring()) +
                               ": " + error_text(GetLastError()));
    const auto factory = reinterpret_cast<CreateEnvironment>(
        reinterpret_cast<void*>(GetProcAddress(made->library_.get(), environment_factory)));
    if (!factory)
        return std::unexpected("the WebView2 runtime's " + narrow(library.wstring()) +
                               " does not make web-view environments");

    // The runtime's start can fail once for a passing reason (it is being updated, an ending
    // instance still holds the data folder); a second failure is taken as it comes. One that
    // takes too long is not tried again, since its completion may still arrive.
    auto started = start(factory, runtime, user_data);
    if (!started && started.error().retry) started = start(factory, runtime, user_data);
    if (!started) return std::unexpected(started.error().text);
    made->environment_ = std::move(*started);

    // The version the browser process runs, whichever way the runtime was found: a fixed-version
    // folder says it only here.
    LPWSTR version = nullptr;
    if (const HRESULT asked = made->environment_->get_BrowserVersionString(&version); FAILED(asked))
        return std::unexpected("the WebView2 runtime does not say its version: " +
                               error_text(asked));
    made->version_ = narrow(take_string(version));
    if (auto recent = check_runtime_version(made->version_); !recent)
        return std::unexpected(recent.error());
    return made;
}

WebEnvironment::~WebEnvironment() {
    environment_ = Com<Environment>();
    if (library_) free_when_unused(std::move(library_));
    if (com_started_) CoUninitialize();
}

}  // namespace windhover::win32::webview
