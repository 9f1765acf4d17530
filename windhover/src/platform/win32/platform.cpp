#include "platform/win32/platform.hpp"
#include "windhover/error.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/devtools_rule.hpp"
#include "core/predefined_items.hpp"
#include "core/window_label.hpp"
#include "platform/win32/main_window.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace windhover {

Expected<std::unique_ptr<Platform>> Platform::create(PlatformEvents& events,
                                                     const PlatformOptions& options) {
    // Without the web-view runtime there is nothing to show the page in: say so before any
    // service starts or any window appears.
    auto webview = win32::find_webview_runtime();
    if (!webview) return platform_error(std::move(webview.error()));
    win32::become_dpi_aware();
    auto platform = std::make_unique<win32::Win32Platform>(events, std::string(options.identifier),
                                                           *options.policy, std::move(*webview));
    if (auto started = platform->start(); !started) return std::unexpected(started.error());
    return platform;
}

namespace win32 {
namespace {

constexpr wchar_t messages_class[] = L"WindhoverMessages";
constexpr UINT run_posted_message = WM_APP + 1;

LRESULT CALLBACK messages_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_posted_message) {
        auto* platform = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (platform) platform->run_posted();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// A window icon from RGBA pixels: a 32-bit colour bitmap with its alpha, and an all-zero mask
// that the alpha overrides.
HICON icon_from_rgba(const Icon& icon) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(icon.width);
    header.bV5Height = -static_cast<LONG>(icon.height);
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const BitmapHandle colour(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                               DIB_RGB_COLORS, &bits, nullptr, 0));
    if (screen) ReleaseDC(nullptr, screen);
    if (!colour || !bits) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
        out[i] = icon.rgba[i + 2];
        out[i + 1] = icon.rgba[i + 1];
        out[i + 2] = icon.rgba[i];
        out[i + 3] = icon.rgba[i + 3];
    }
    const BitmapHandle mask(
        CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, nullptr));
    if (!mask) return nullptr;
    ICONINFO parts{};
    parts.fIcon = TRUE;
    parts.hbmColor = colour.get();
    parts.hbmMask = mask.get();
    return CreateIconIndirect(&parts);  // copies the bitmaps
}

}  // namespace

Win32Platform::Win32Platform(PlatformEvents& events, std::string identifier,
                             const WebPolicy& policy, WebViewRuntime webview)
    : events_(events),
      identifier_(std::move(identifier)),
      policy_(policy),
      webview_(std::move(webview)),
      dialogs_([this](std::function<void()> task) { post(std::move(task)); },
               [this](std::string_view label) { return window(label); }),
      menus_(events, *this),
      displays_(*this) {}

Win32Platform::~Win32Platform() {
    // Posted work runs no more: closing a window sends it messages, and a task run then would
    // find its app halfway gone.
    {
        std::scoped_lock lock(posted_mutex_);
        ending_ = true;
    }
    for (const auto& [label, window] : std::map(windows_)) DestroyWindow(window);
    hosts_.clear();
    if (messages_) DestroyWindow(messages_);
}

Expected<void> Win32Platform::start() {
    // One instance per profile, decided before anything opens the web view's data. Where the
    // lock cannot be had the app runs without it, as it would without its data folder.
    if (const auto data = directory(BaseDirectory::app_local_data)) {
        auto claimed = claim_profile(*data, [this] { present(); });
        if (claimed && *claimed)
            profile_ = std::move(*claimed);
        else if (claimed)
            handed_over_ = true;
        if (handed_over_) return {};
    }
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = messages_procedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = messages_class;
    if (!RegisterClassExW(&description) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return platform_error("cannot create the event loop: " + error_text(GetLastError()));
    messages_ = CreateWindowExW(0, messages_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!messages_)
        return platform_error("cannot create the event loop: " + error_text(GetLastError()));
    SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return {};
}

void Win32Platform::set_default_icon(const Icon& icon) {
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != 4ull * icon.width * icon.height)
        return;
    default_icon_.reset(icon_from_rgba(icon));
}

Expected<void> Win32Platform::create_window(const WindowConfig& config, const PageSetup& page) {
    if (auto free = label_is_free(window_labels(), config.label); !free)
        return std::unexpected(free.error());
    // Hidden until the web view is in it, so a failure never flashes an empty window.
    WindowConfig hidden = config;
    hidden.visible = false;
    auto window = create_main_window(
        hidden, default_icon_.get(),
        {.destroyed = [this](HWND gone) { window_gone(gone); },
         .resized = [this](HWND resized) { window_resized(resized); },
         .focused =
             [this](HWND which, bool focused) {
                 report(which, {.label = {}, .kind = WindowEventKind::focus, .focused = focused});
             },
         .close_requested =
             [this](HWND which) {
                 report(which, {.label = {}, .kind = WindowEventKind::close_requested});
             },
         .moved = [this](HWND which) { with_host(which, &webview::WebHost::moved); },
         .minimized =
             [this](HWND which, bool minimized) {
                 if (auto* host = this->host(which)) host->show(!minimized);
             },
         .focus_arrived = [this](HWND which) { with_host(which, &webview::WebHost::focus); },
         // The runtime's child window goes with the window's other children, right after this.
         .destroying = [this](HWND which) { with_host(which, &webview::WebHost::close); },
         .theme_changed =
             [this](HWND which, Theme theme) {
                 report(which, {.label = {},
                                .kind = WindowEventKind::theme,
                                .focused = false,
                                .theme = theme});
             }});
    if (!window) return platform_error(std::move(window.error()));
    if (auto attached = attach_web_view(*window, config, page); !attached) {
        DestroyWindow(*window);
        return std::unexpected(attached.error());
    }
    windows_.emplace(std::string(config.label), *window);
    if (config.visible) {
        ShowWindow(*window, config.maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
        UpdateWindow(*window);
        // Typing into the app right after it opens reaches the page, not the bare window.
        if (config.focus && !IsChild(*window, GetFocus()))
            with_host(*window, &webview::WebHost::focus);
    }
    return {};
}

Expected<void> Win32Platform::attach_web_view(HWND window, const WindowConfig& config,
                                              const PageSetup& page) {
    if (!environment_) {
        auto data = directory(BaseDirectory::app_local_data);
        if (!data) return std::unexpected(in("the web view has no data folder", data.error()));
        // The runtime keeps its browsing data in "EBWebView" below the folder it is given: the
        // app's local data directory itself, whose "EBWebView" the file-system scope denies page
        // script. A folder of our own in between would put that data within the scope's reach.
        auto made = webview::WebEnvironment::create(webview_, *data);
        if (!made) return platform_error(std::move(made.error()));
        environment_ = std::move(*made);
        answers_.attach(environment_->get());
    }
    auto host = webview::WebHost::create(
        environment_->get(), window,
        {.label = std::string(config.label),
         .url = app_url(config.url),
         .startup_script = page.startup_script,
         .script = !config.javascript_disabled,
         .devtools = carries_devtools(config),
         .zoom_keys = config.zoom_hotkeys_enabled,
         .background = config.background_color
                           ? std::optional(webview::Color{.a = config.background_color->a,
                                                          .r = config.background_color->r,
                                                          .g = config.background_color->g,
                                                          .b = config.background_color->b})
                           : std::nullopt,
         .policy = &policy_,
         .events = &events_,
         .numbers = &page_numbers_,
         .asset = [this](std::string_view path) { return events_.asset(path); },
         .answers = &answers_,
         .shortcut = [this](MSG& message) { return menus_.translate(message); },
         .lost = [this](const std::string& reason) { web_views_lost(reason); }});
    if (!host) return platform_error(std::move(host.error()));
    hosts_.emplace(window, std::move(*host));
    return {};
}

// The runtime's browser process has ended, and with it every web view of the environment: the
// app cannot show anything any more. The user is told why and the app ends with a failure status,
// rather than leaving windows that look alive and do nothing.
void Win32Platform::web_views_lost(const std::string& reason) {
    if (std::exchange(web_views_lost_, true)) return;
    post([this, reason] {
        const std::wstring text = widen("The web view's browser process ended (" + reason +
                                        "). The application closes now; start it again to go on.");
        MessageBoxW(nullptr, text.c_str(), L"The web view stopped", MB_OK | MB_ICONERROR);
        quit(1);
    });
}

int Win32Platform::run() {
    if (windows_.empty()) return status_;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (menus_.translate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return status_;
}

void Win32Platform::quit(int status) {
    status_ = status;
    PostThreadMessageW(loop_thread_, WM_QUIT, 0, 0);
}

void Win32Platform::post(std::function<void()> task) {
    {
        std::scoped_lock lock(posted_mutex_);
        if (ending_) return;
        posted_.push_back(std::move(task));
    }
    PostMessageW(messages_, run_posted_message, 0, 0);
}

void Win32Platform::run_posted() {
    std::deque<std::function<void()>> tasks;
    {
        std::scoped_lock lock(posted_mutex_);
        if (ending_) return;
        tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
}

HWND Win32Platform::window(std::string_view label) const {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

// What a window went through, for the app's listeners, named by the window's label.
void Win32Platform::report(HWND which, WindowEvent event) {
    for (const auto& [label, window] : windows_)
        if (window == which) {
            event.label = label;
            return events_.on_window_event(event);
        }
}

webview::WebHost* Win32Platform::host(HWND window) const {
    const auto it = hosts_.find(window);
    return it == hosts_.end() ? nullptr : it->second.get();
}

void Win32Platform::with_host(HWND window, void (webview::WebHost::*act)()) const {
    if (auto* found = host(window)) (found->*act)();
}

void Win32Platform::window_resized(HWND window) {
    with_host(window, &webview::WebHost::fit);
}

void Win32Platform::window_gone(HWND window) {
    hosts_.erase(window);  // its page ends with it
    fullscreen_.forget(window);
    // The last window closed ends the loop with status 0, as the user expects of the app.
    if (std::erase_if(windows_, [window](const auto& entry) { return entry.second == window; }) &&
        windows_.empty())
        PostQuitMessage(0);
}

// A later start asked for this instance: its windows come back and to the front, as the user
// expects of starting an app that already runs.
void Win32Platform::present() {
    for (const auto& [label, window] : windows_) {
        if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
    }
}

std::vector<std::string> Win32Platform::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) labels.push_back(label);
    return labels;
}

std::optional<WindowState> Win32Platform::window_state(std::string_view label) const {
    const HWND window = this->window(label);
    if (!window) return std::nullopt;
    WindowState state;
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(
        GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
    state.title = narrow(title);
    RECT outer{}, inner{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &inner);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    state.outer_position = {static_cast<double>(outer.left), static_cast<double>(outer.top)};
    state.outer_size = {static_cast<double>(outer.right - outer.left),
                        static_cast<double>(outer.bottom - outer.top)};
    state.inner_position = {static_cast<double>(origin.x), static_cast<double>(origin.y)};
    state.inner_size = {static_cast<double>(inner.right), static_cast<double>(inner.bottom)};
    state.scale_factor = scale_for_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    state.fullscreen = fullscreen_.is_fullscreen(window);
    state.minimized = IsIconic(window);
    state.maximized = IsZoomed(window);
    state.focused = GetForegroundWindow() == window;
    state.decorated = (style & WS_CAPTION) == WS_CAPTION;
    state.resizable = (style & WS_THICKFRAME) != 0;
    state.visible = IsWindowVisible(window);
    state.enabled = IsWindowEnabled(window);
    state.always_on_top = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    state.theme = system_theme();
    return state;
}

bool Win32Platform::act(std::string_view label, WindowAction action) {
    const HWND window = this->window(label);
    if (!window) return false;
    switch (action) {
        case WindowAction::close:
            PostMessageW(window, WM_CLOSE, 0, 0);
            return true;
        case WindowAction::toggle_maximize:
            ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_MAXIMIZE);
            return true;
    }
    return false;
}

// The predefined items in one window of this platform; the label names that same window.
class Win32Platform::Predefined final : public PredefinedActions {
  public:
    Predefined(Win32Platform& platform, HWND window) : platform_(platform), window_(window) {}

    void edit(std::string_view, PredefinedItem item) override {
        // The item's activation has been reported; there is no one to tell it failed.
        (void)platform_.run_editing_command(window_, item);
    }
    void minimize(std::string_view) override { ShowWindow(window_, SW_MINIMIZE); }
    void toggle_maximize(std::string_view label) override {
        platform_.act(label, WindowAction::toggle_maximize);
    }
    void toggle_fullscreen(std::string_view) override { platform_.fullscreen_.toggle(window_); }
    void close(std::string_view label) override { platform_.act(label, WindowAction::close); }
    void quit() override { platform_.quit(0); }

  private:
    Win32Platform& platform_;
    HWND window_;
};

void Win32Platform::perform(std::string_view label, PredefinedItem item) {
    const HWND target = window(label);
    if (!target) return;
    Predefined actions(*this, target);
    run_predefined(actions, label, item);
}

Expected<void> Win32Platform::run_editing_command(HWND window, PredefinedItem item) {
    const auto host = hosts_.find(window);
    if (host == hosts_.end()) return not_found("page in this window");
    return with_kind(ErrorKind::platform, host->second->edit(item));
}

std::string Win32Platform::app_url(std::string_view relative) const {
    // The web view serves the app's own content under a host of its own on plain http, as the
    // configuration's default (no https scheme) asks.
    return std::string(webview::own_origin) + "/" + std::string(relative);
}

}  // namespace win32
}  // namespace windhover
