#pragma once
// One web view in one window: the runtime's controller sized with the window, the bridge's page
// side added to every document, web messages in and out, byte answers in shared buffers where
// the runtime has them, the app's own content answered from the shell's assets, and the
// navigation and download policy. The page the view shows is its page session's (numbering,
// own content, key, end); this only tells the session what the runtime saw.

#include <windows.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/menu_model.hpp"
#include "core/page_session.hpp"
#include "core/renderer_hang.hpp"
#include "core/renderer_restarts.hpp"
#include "core/web_policy.hpp"
#include "platform/win32/webview/answer_memory.hpp"
#include "platform/win32/webview/com.hpp"

namespace windhover::win32::webview {

// The origin of the app's own content; the web view answers it itself and never asks the
// network.
inline constexpr std::string_view own_origin = "http://windhover.localhost";

// The app's own content at a path ("/index.html"), or nothing.
using AssetSource = std::function<std::optional<Bytes>(std::string_view path)>;

struct HostSetup {
    std::string label;           // of the window, and of its one web view
    std::string url;             // the first address shown
    std::string startup_script;  // the services' own, run after the bridge's in own content
    // What the window's configuration asks of its web view: script, developer tools, zooming
    // and the colour before the first paint.
    bool script = true;
    bool devtools = false;
    bool zoom_keys = false;
    std::optional<Color> background;
    const WebPolicy* policy = nullptr;
    PageEvents* events = nullptr;
    PageNumbers* numbers = nullptr;  // shared by every web view of the run
    AssetSource asset;
    AnswerMemory* answers = nullptr;  // shared by every web view of the environment
    // A key message the web view would give the page: true when it was a shortcut of the
    // window's menus and has been taken. Keys typed into the page never reach the window's own
    // message loop, so its menus' shortcuts are offered them here.
    std::function<bool(MSG&)> shortcut{};
    // The runtime's browser process has ended, for the reason given: this web view shows nothing
    // any more and cannot be brought back.
    std::function<void(const std::string& reason)> lost{};
    // The clock that measures how long a hung renderer has not answered.
    RendererHang::Now now = &RendererHang::Clock::now;
};

class WebHost {
  public:
    // Makes the web view in `window`, fills the window's client area and shows `setup.url`.
    [[nodiscard]] static std::expected<std::unique_ptr<WebHost>, std::string> create(
        Environment& environment, HWND window, HostSetup setup);

    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;
    // Closes the web view, unless `close` did.
    ~WebHost();

    // The window's client area changed.
    void fit();
    // The window moved on the screen.
    void moved();
    // The window was minimised (false) or shown again: a web view out of sight lets its renderer
    // slow down and give back memory.
    void show(bool visible);
    // The window was activated or given the keyboard focus, which belongs to the page.
    void focus();
    // Ends the page it shows and closes the web view, while the window and the runtime's child
    // window in it still exist; the window is about to go. Nothing reaches the host after it.
    void close();
    [[nodiscard]] PageId page() const { return session_.page(); }
    // Posts a call-back to the page it shows; false when that is no longer `page`.
    bool call_back(PageId page, std::uint64_t callback, const std::string& payload);
    // Opens the runtime's developer tools for this web view, or brings them forward; true: they
    // are open now. The runtime can only open them: it has no call that closes them, nor one
    // that tells whether the user has closed them, so this never closes them.
    [[nodiscard]] std::expected<bool, std::string> toggle_devtools();
    // Undo, redo, cut, copy, paste or select all on the page, as its key would.
    [[nodiscard]] std::expected<void, std::string> edit(PredefinedItem item);

  private:
    WebHost(Environment& environment, HWND window, HostSetup setup);
    [[nodiscard]] std::expected<void, std::string> attach(Com<Controller> controller);
    [[nodiscard]] std::expected<void, std::string> watch();
    [[nodiscard]] std::expected<void, std::string> apply_settings();

    [[nodiscard]] bool navigable(std::string_view address) const;
    void message_received(WebMessageReceivedArgs& args);
    void process_failed(ProcessFailedArgs& args);
    void key_pressed(AcceleratorKeyPressedArgs& args) const;
    void renderer_died(const std::string& reason);
    void resource_requested(WebResourceRequestedArgs& args);
    void answer(std::uint64_t id, const bridge::Answer& answer);
    void post(const std::string& message) const;

    Com<Environment> environment_;
    HWND window_;
    HostSetup setup_;
    PageSession session_;
    Com<Controller> controller_;
    Com<WebView> view_;
    Com<WebView17> shared_view_;  // where the runtime takes shared buffers
    RendererRestarts restarts_;
    RendererHang hang_;
    bool visible_ = false;
    // Why the page was loaded again, for the console of the next page that starts.
    std::optional<std::string> reload_note_;
    // Replies may come after the host has gone: they find nothing then.
    std::shared_ptr<WebHost*> self_ = std::make_shared<WebHost*>(this);
};

}  // namespace windhover::win32::webview
