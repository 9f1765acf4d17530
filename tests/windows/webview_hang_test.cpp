// A page whose renderer stops answering, in the real web view host under wine against the
// stand-in runtime, which reports the hang at once and then again every few milliseconds until
// told the renderer answers, as the runtime does every few seconds. The host's clock is the
// test's: each report comes five seconds after the one before, so a hang's length is exact
// whatever the machine's speed.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/page_session.hpp"
#include "core/web_policy.hpp"
#include "platform/win32/system/wide_text.hpp"
#include "platform/win32/webview/environment.hpp"
#include "platform/win32/webview/web_host.hpp"
#include "platform/win32/webview_runtime.hpp"
#include "test_webview/driver.hpp"

namespace {

using namespace std::chrono_literals;
using windhover::PageId;
using windhover::RendererHang;

struct Events final : windhover::PageEvents {
    std::vector<PageId> started, ended;
    void on_call(windhover::bridge::Incoming, windhover::bridge::Reply) override {}
    void on_page_start(PageId page, std::string) override { started.push_back(page); }
    void on_page_end(PageId page) override { ended.push_back(page); }
};

const windhover::WebPolicy policy{.media_types = windhover::web_policy().media_types,
                                  .unknown_media_type = "application/octet-stream",
                                  .headers = {},
                                  .navigable = {},
                                  .new_windows = false,
                                  .downloads = false};
const std::wstring app = L"http://windhover.localhost/index.html";
constexpr UINT report_every_ms = 10;

// Runs the loop until `done`.
template <class Done>
void pump_until(Done done) {
    MSG message;
    while (!done()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

class RendererHangs : public ::testing::Test {
  protected:
    void SetUp() override {
        SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", TEST_WEBVIEW_FOLDER);
        SetEnvironmentVariableW(L"TEST_WEBVIEW_VERSION", nullptr);
        const auto runtime = windhover::win32::find_webview_runtime();
        ASSERT_TRUE(runtime.has_value()) << runtime.error();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        auto made = windhover::win32::webview::WebEnvironment::create(
            *runtime, std::wstring(temp) + L"renderer-hang-test");
        ASSERT_TRUE(made.has_value()) << made.error();
        environment = std::move(*made);
        window = CreateWindowExW(0, L"STATIC", L"hang", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        windhover::win32::webview::HostSetup setup;
        setup.label = "main";
        setup.url = windhover::win32::narrow(app);
        setup.policy = &policy;
        setup.events = &events;
        setup.numbers = &numbers;
        setup.asset = [](std::string_view) { return std::optional<windhover::Bytes>(); };
        setup.now = [this] { return now; };
        auto host = windhover::win32::webview::WebHost::create(environment->get(), window,
                                                               std::move(setup));
        ASSERT_TRUE(host.has_value()) << host.error();
        this->host = std::move(*host);
        const auto get =
            reinterpret_cast<test_webview::GetDriver>(reinterpret_cast<void*>(GetProcAddress(
                GetModuleHandleW(L"EmbeddedBrowserWebView.dll"), "test_webview_driver")));
        ASSERT_NE(get, nullptr);
        driver = get();
        // The page's side announces itself once its document has committed.
        pump_until([this] {
            if (driver->ready() && events.started.empty()) announce();
            return !events.started.empty();
        });
    }
    void TearDown() override {
        if (driver) driver->answer();
        host.reset();
        if (window) DestroyWindow(window);
    }

    void announce() {
        driver->post(app, LR"({"kind":"page","key":")" + std::wstring(64, L'a') + L"\"}");
    }
    // The renderer hangs for `length`, reported every five seconds from its start on.
    void hang_for(RendererHang::Clock::duration length) {
        const auto start = now;
        driver->hang(report_every_ms);
        while (now - start < length) {
            const int reports = driver->unresponsive_reports();
            now += 5s;
            pump_until([&] { return driver->unresponsive_reports() > reports; });
        }
    }

    RendererHang::Clock::time_point now{};
    Events events;
    windhover::PageNumbers numbers;
    std::unique_ptr<windhover::win32::webview::WebEnvironment> environment;
    HWND window = nullptr;
    std::unique_ptr<windhover::win32::webview::WebHost> host;
    test_webview::Driver* driver = nullptr;
};

TEST_F(RendererHangs, AHangThatRecoversKeepsThePage) {
    ASSERT_EQ(events.started.size(), 1u);
    // Three hangs of 15 s, each reported four times, a minute between them: more reports than
    // the deaths that would stop the page, and each hang shorter than the limit.
    for (int hang = 0; hang < 3; ++hang) {
        hang_for(15s);
        driver->answer();
        now += 1min;
    }
    EXPECT_GE(driver->unresponsive_reports(), 12);
    EXPECT_TRUE(events.ended.empty());
    EXPECT_TRUE(driver->shown_html().empty());
}

TEST_F(RendererHangs, AHangThatNeverRecoversIsReloadedOnceAfterTheLimit) {
    const auto start = now;
    driver->hang(report_every_ms);
    while (events.ended.empty()) {
        const int reports = driver->unresponsive_reports();
        now += 5s;
        pump_until(
            [&] { return driver->unresponsive_reports() > reports || !events.ended.empty(); });
    }
    EXPECT_EQ(now - start, RendererHang::default_limit);
    EXPECT_EQ(events.ended.size(), 1u);
    // The new document is a new renderer's: the hang is over, and the page starts again.
    pump_until([&] {
        if (events.started.size() < 2) announce();
        return events.started.size() == 2;
    });
    EXPECT_EQ(driver->navigated(), app);
    EXPECT_TRUE(driver->shown_html().empty());
}

}  // namespace
