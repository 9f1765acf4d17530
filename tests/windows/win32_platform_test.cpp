// The Windows platform as the application drives it, under wine on the test display with the
// stand-in web-view runtime (test_webview/): a window's menu bar over its web view, its
// shortcuts answered by the platform's own loop, the predefined items acting on the window
// and on the loop, and what a window goes through reported to the app's listeners.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/platform.hpp"
#include "test_webview/driver.hpp"

namespace {

using windhover::MenuKind;
using windhover::MenuNode;
using windhover::PredefinedItem;
using Node = std::shared_ptr<MenuNode>;

class Events final : public windhover::PlatformEvents {
  public:
    void on_call(windhover::bridge::Incoming, windhover::bridge::Reply) override {}
    void on_page_start(windhover::PageId, std::string) override {}
    void on_page_end(windhover::PageId) override {}
    std::optional<windhover::Bytes> asset(std::string_view path) override {
        if (path == "/index.html") return windhover::Bytes{'<', 'p', '>'};
        return std::nullopt;
    }
    void on_menu_activated(const windhover::MenuActivation& activation) override {
        activated.push_back(activation.item->id);
        if (next) next(activation);
    }
    void on_window_event(const windhover::WindowEvent& event) override {
        windows.push_back(event);
        if (next_window) next_window(event);
    }
    std::vector<std::string> activated;
    std::function<void(const windhover::MenuActivation&)> next;
    std::vector<windhover::WindowEvent> windows;
    std::function<void(const windhover::WindowEvent&)> next_window;
};

const windhover::WebPolicy policy{.media_types = windhover::web_policy().media_types,
                                  .unknown_media_type = "application/octet-stream",
                                  .headers = {},
                                  .navigable = {},
                                  .new_windows = false,
                                  .downloads = false};

void press(std::vector<WORD> chord) {
    std::vector<INPUT> strokes;
    for (const bool up : {false, true})
        for (std::size_t i = 0; i < chord.size(); ++i) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = chord[up ? chord.size() - 1 - i : i];
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            strokes.push_back(input);
        }
    SendInput(static_cast<UINT>(strokes.size()), strokes.data(), sizeof(INPUT));
}

Node predefined(PredefinedItem which, std::string id) {
    return std::make_shared<MenuNode>(
        MenuNode{.kind = MenuKind::predefined,
                 .id = std::move(id),
                 .text = std::string(windhover::predefined_text(which)),
                 .accelerator = windhover::predefined_accelerator(which),
                 .predefined = which});
}

// Ends the loop with status 99 if the test has not ended it within a minute: a key that never
// arrived fails the test instead of hanging it.
class Watchdog {
  public:
    explicit Watchdog(windhover::Loop& loop)
        : thread_([this, &loop] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::minutes(1), [&] { return finished_; }))
                  loop.quit(99);
          }) {}
    ~Watchdog() {
        {
            std::scoped_lock lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

TEST(Win32Platform, AWindowsMenuBarActsOnTheWindowAndTheLoop) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", TEST_WEBVIEW_FOLDER);
    Events events;
    auto made = windhover::Platform::create(
        events, {.identifier = "com.windhover.platform-test", .policy = &policy});
    ASSERT_TRUE(made) << made.error();
    auto& platform = **made;
    ASSERT_TRUE(platform.windows().create_window(
        {.label = "main", .title = "Platform menus", .width = 400, .height = 300}, {}));
    const HWND window = FindWindowW(nullptr, L"Platform menus");
    ASSERT_TRUE(window);

    const Node save = std::make_shared<MenuNode>(
        MenuNode{.kind = MenuKind::item,
                 .id = "save",
                 .text = "&Save",
                 .accelerator = windhover::parse_accelerator("Ctrl+S").value()});
    const Node file = std::make_shared<MenuNode>(
        MenuNode{.kind = MenuKind::submenu,
                 .text = "&File",
                 .items = {save, predefined(PredefinedItem::fullscreen, "fullscreen"),
                           predefined(PredefinedItem::close_window, "close")}});
    ASSERT_TRUE(platform.menus().set_menu_bar(
        "main", std::make_shared<MenuNode>(MenuNode{.kind = MenuKind::menu, .items = {file}})));

    // The web view gives the menu bar its room: it fills what is left of the client area.
    const auto driver = reinterpret_cast<test_webview::GetDriver>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"EmbeddedBrowserWebView.dll"), "test_webview_driver")))();
    RECT client{};
    GetClientRect(window, &client);
    const RECT bounds = driver->bounds();
    EXPECT_EQ(bounds.right - bounds.left, client.right);
    EXPECT_EQ(bounds.bottom - bounds.top, client.bottom);

    // Keys reach the window in front only.
    SetForegroundWindow(window);
    for (MSG message; GetForegroundWindow() != window;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }

    // Each item, once reported, presses the next shortcut; the predefined ones do their work
    // after the report, so the window is looked at from the loop's next turn.
    std::vector<bool> fullscreen;
    events.next = [&](const windhover::MenuActivation& activation) {
        EXPECT_EQ(activation.window, "main");
        if (activation.item->id == "close") return;
        if (activation.item->id == "fullscreen")
            platform.loop().post([&] {
                fullscreen.push_back(platform.windows().window_state("main")->fullscreen);
                press(fullscreen.size() == 1 ? std::vector<WORD>{VK_F11}
                                             : std::vector<WORD>{VK_CONTROL, 'W'});
            });
        else
            press({VK_F11});
    };
    platform.loop().post([] { press({VK_CONTROL, 'S'}); });
    const Watchdog watchdog(platform.loop());
    // Closing the last window ends the loop, with status 0.
    EXPECT_EQ(platform.loop().run(), 0);
    EXPECT_EQ(events.activated,
              (std::vector<std::string>{"save", "fullscreen", "fullscreen", "close"}));
    EXPECT_EQ(fullscreen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(platform.windows().window_labels().empty());
}

// Focus, the system's light or dark setting and a request to close reach the app's listeners
// named by the window's label, each as the user or the system causes it.
TEST(Win32Platform, AWindowsFocusThemeAndCloseRequestReachTheListeners) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", TEST_WEBVIEW_FOLDER);
    Events events;
    auto made = windhover::Platform::create(
        events, {.identifier = "com.windhover.platform-test", .policy = &policy});
    ASSERT_TRUE(made) << made.error();
    auto& platform = **made;
    constexpr wchar_t personalize[] =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    const auto use_light = [&](DWORD light) {
        RegSetKeyValueW(HKEY_CURRENT_USER, personalize, L"AppsUseLightTheme", REG_DWORD, &light,
                        sizeof light);
    };
    use_light(1);
    // Each step waits for the event the one before caused, then causes the next; the first
    // focus may come as the window is shown.
    using Kind = windhover::WindowEventKind;
    const auto shown = [] { return FindWindowW(nullptr, L"Platform events"); };
    bool themed = false;
    events.next_window = [&](const windhover::WindowEvent& event) {
        if (event.kind == Kind::focus && event.focused && !themed) {
            themed = true;
            use_light(0);
            // Sent, as the system sends it: a posted one could not carry its text.
            SendMessageW(shown(), WM_SETTINGCHANGE, 0,
                         reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
        } else if (event.kind == Kind::theme) {
            EXPECT_EQ(platform.windows().window_state("studio")->theme, windhover::Theme::dark);
            PostMessageW(shown(), WM_CLOSE, 0, 0);
        }
    };
    ASSERT_TRUE(platform.windows().create_window(
        {.label = "studio", .title = "Platform events", .width = 400, .height = 300}, {}));
    const HWND window = shown();
    ASSERT_TRUE(window);
    platform.loop().post([window] { SetForegroundWindow(window); });
    const Watchdog watchdog(platform.loop());
    EXPECT_EQ(platform.loop().run(), 0);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, personalize, L"AppsUseLightTheme");

    std::vector<Kind> kinds;
    for (const auto& event : events.windows) {
        EXPECT_EQ(event.label, "studio");
        if (kinds.empty() || kinds.back() != event.kind) kinds.push_back(event.kind);
    }
    // Focus came first; the window may lose it again as it closes.
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(std::vector(kinds.begin(), kinds.begin() + 3),
              (std::vector<Kind>{Kind::focus, Kind::theme, Kind::close_requested}));
    const auto theme =
        std::ranges::find(events.windows, Kind::theme, &windhover::WindowEvent::kind);
    EXPECT_EQ(theme->theme, windhover::Theme::dark);
}

// Keys typed while the page has the keyboard never pass the window's own loop: the web view
// offers them to the shell first. A menu's shortcut is taken from the page and activates its
// item; any other key goes on to the page; an edit item has the page edit as its key would.
TEST(Win32Platform, ShortcutsReachTheMenusFromThePageAndEditItemsEditIt) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", TEST_WEBVIEW_FOLDER);
    Events events;
    auto made = windhover::Platform::create(
        events, {.identifier = "com.windhover.platform-test", .policy = &policy});
    ASSERT_TRUE(made) << made.error();
    auto& platform = **made;
    ASSERT_TRUE(platform.windows().create_window(
        {.label = "main", .title = "Platform keys", .width = 400, .height = 300}, {}));
    const Node save = std::make_shared<MenuNode>(
        MenuNode{.kind = MenuKind::item,
                 .id = "save",
                 .text = "&Save",
                 .accelerator = windhover::parse_accelerator("Ctrl+S").value()});
    const Node edit = std::make_shared<MenuNode>(
        MenuNode{.kind = MenuKind::submenu,
                 .text = "&Edit",
                 .items = {save, predefined(PredefinedItem::copy, "copy"),
                           predefined(PredefinedItem::select_all, "select-all")}});
    ASSERT_TRUE(platform.menus().set_menu_bar(
        "main", std::make_shared<MenuNode>(MenuNode{.kind = MenuKind::menu, .items = {edit}})));
    const auto driver = reinterpret_cast<test_webview::GetDriver>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"EmbeddedBrowserWebView.dll"), "test_webview_driver")))();

    std::vector<bool> taken;
    platform.loop().post([&] {
        taken.push_back(driver->press_key('S', true, false));
        taken.push_back(driver->press_key('Q', true, false));
        taken.push_back(driver->press_key('C', true, false));
        platform.loop().quit(0);
    });
    const Watchdog watchdog(platform.loop());
    EXPECT_EQ(platform.loop().run(), 0);
    EXPECT_EQ(taken, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(events.activated, (std::vector<std::string>{"save", "copy"}));

    // Copy: its key pressed and let go on the page, the press carrying the engine's command.
    const auto calls = driver->take_protocol_calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& [method, parameters] : calls) EXPECT_EQ(method, L"Input.dispatchKeyEvent");
    const auto json = [](const std::wstring& text) {
        return nlohmann::json::parse(std::string(text.begin(), text.end()));
    };
    const auto press = json(calls[0].second), release = json(calls[1].second);
    EXPECT_EQ(press["type"], "rawKeyDown");
    EXPECT_EQ(press["commands"], nlohmann::json::array({"copy"}));
    EXPECT_EQ(press["modifiers"], 2);
    EXPECT_EQ(press["windowsVirtualKeyCode"], 'C');
    EXPECT_EQ(release["type"], "keyUp");
    EXPECT_FALSE(release.contains("commands"));
}

}  // namespace
