#pragma once
// The Windows platform: Win32 windows and the thread's message loop, the web view through the
// installed WebView2 runtime (platform/win32/webview/), task dialogs and file choosers, the
// known folders, Win32 menus, the displays and the pointer, and images decoded by WIC.

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/platform.hpp"
#include "platform/win32/dialogs.hpp"
#include "platform/win32/displays.hpp"
#include "platform/win32/fullscreen.hpp"
#include "platform/win32/handles.hpp"
#include "platform/win32/image_decoder.hpp"
#include "platform/win32/menus.hpp"
#include "platform/win32/profile_lock.hpp"
#include "platform/win32/webview/environment.hpp"
#include "platform/win32/webview/web_host.hpp"
#include "platform/win32/webview_runtime.hpp"
#include "windhover/error.hpp"

namespace windhover::win32 {

class Win32Platform final : public Platform,
                            Loop,
                            Windows,
                            Transport,
                            Directories,
                            DevTools,
                            MenuWindows {
  public:
    Win32Platform(PlatformEvents& events, std::string identifier, const WebPolicy& policy,
                  WebViewRuntime webview);
    ~Win32Platform() override;

    // The message-only window that carries posted work onto the loop.
    [[nodiscard]] Expected<void> start();
    [[nodiscard]] bool handed_over() const override { return handed_over_; }

    [[nodiscard]] Loop& loop() override { return *this; }
    [[nodiscard]] Windows& windows() override { return *this; }
    [[nodiscard]] Transport& transport() override { return *this; }
    [[nodiscard]] Dialogs& dialogs() override { return dialogs_; }
    [[nodiscard]] Directories& directories() override { return *this; }
    [[nodiscard]] Menus& menus() override { return menus_; }
    [[nodiscard]] Displays& displays() override { return displays_; }
    [[nodiscard]] ImageDecoder& images() override { return images_; }
    [[nodiscard]] DevTools& devtools() override { return *this; }

    // Loop
    [[nodiscard]] int run() override;
    void quit(int status) override;
    void post(std::function<void()> task) override;
    // Runs what post() queued; called by the message-only window.
    void run_posted();

    // Windows
    void set_default_icon(const Icon& icon) override;
    [[nodiscard]] Expected<void> create_window(const WindowConfig& window,
                                               const PageSetup& page) override;
    [[nodiscard]] std::vector<std::string> window_labels() const override;
    [[nodiscard]] std::optional<WindowState> window_state(std::string_view label) const override;
    bool act(std::string_view label, WindowAction action) override;
    [[nodiscard]] std::string app_url(std::string_view relative) const override;

    // Transport
    bool call_back(PageId page, std::uint64_t callback, CallBack call_back) override;
    [[nodiscard]] ByteBuffer byte_buffer(std::size_t size) override {
        return answers_.buffer(size);
    }

    // Directories
    [[nodiscard]] Expected<std::filesystem::path> directory(BaseDirectory which) const override;

    // DevTools
    [[nodiscard]] Expected<bool> toggle_devtools(std::string_view label) override;

    // MenuWindows
    [[nodiscard]] HWND window(std::string_view label) const override;
    void perform(std::string_view label, PredefinedItem item) override;

  private:
    class Predefined;

    [[nodiscard]] Expected<void> attach_web_view(HWND window, const WindowConfig& config,
                                                 const PageSetup& page);
    // An edit item of a menu, on what has the focus in the window's web view.
    [[nodiscard]] Expected<void> run_editing_command(HWND window, PredefinedItem item);
    void window_gone(HWND window);
    void present();
    void window_resized(HWND window);
    [[nodiscard]] webview::WebHost* host(HWND window) const;
    void with_host(HWND window, void (webview::WebHost::*act)()) const;
    void report(HWND which, WindowEvent event);
    void web_views_lost(const std::string& reason);

    PlatformEvents& events_;
    std::string identifier_;
    const WebPolicy& policy_;
    // Held for the platform's life, let go after everything that uses the profile's folder.
    std::unique_ptr<ProfileLock> profile_;
    bool handed_over_ = false;
    WebViewRuntime webview_;
    // Made with the first window: the browser process the app's web views share.
    std::unique_ptr<webview::WebEnvironment> environment_;
    // Byte answers' memory: the environment's shared buffers, once it is made.
    webview::AnswerMemory answers_{[this](std::function<void()> task) { post(std::move(task)); }};
    std::map<HWND, std::unique_ptr<webview::WebHost>> hosts_;
    PageNumbers page_numbers_;
    DWORD loop_thread_ = GetCurrentThreadId();
    HWND messages_ = nullptr;
    int status_ = 0;
    bool web_views_lost_ = false;
    IconHandle default_icon_;
    std::map<std::string, HWND, std::less<>> windows_;
    std::mutex posted_mutex_;
    std::deque<std::function<void()>> posted_;
    bool ending_ = false;  // under posted_mutex_: the platform has begun to go
    Fullscreen fullscreen_;
    Win32Dialogs dialogs_;
    Win32Menus menus_;
    Win32Displays displays_;
    WicImageDecoder images_;
};

}  // namespace windhover::win32
