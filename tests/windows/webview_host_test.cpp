// The real Windows runtime hosting its web view in the stand-in runtime (test_webview/), under
// wine on the test display: the runtime is found through the folder variable, its environment
// and web view are made in the main window, and the page's part is played through the stand-in's
// driver: the start-up script, the bridge's messages both ways, byte answers in shared buffers
// (or as base64 where the runtime played is too old to have them), the page session, the app's
// own content, and the navigation and download policy.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>

#include "core/call_back.hpp"
#include "platform/platform.hpp"
#include "platform/win32/system/wide_text.hpp"
#include "platform/win32/webview/messages.hpp"
#include "test_webview/driver.hpp"

namespace {

using windhover::ByteBuffer;
using windhover::Bytes;
using windhover::PageId;
using windhover::bridge::Answer;
using windhover::win32::narrow;

struct Events final : windhover::PlatformEvents {
    std::vector<std::pair<PageId, std::string>> started;
    std::vector<PageId> ended;
    std::vector<windhover::bridge::Incoming> calls;
    std::vector<windhover::bridge::Reply> replies;

    void on_call(windhover::bridge::Incoming call, windhover::bridge::Reply reply) override {
        calls.push_back(std::move(call));
        replies.push_back(std::move(reply));
    }
    void on_page_start(PageId page, std::string key) override {
        started.emplace_back(page, std::move(key));
    }
    void on_page_end(PageId page) override { ended.push_back(page); }
    std::optional<Bytes> asset(std::string_view path) override {
        if (path == "/index.html") return Bytes{'<', 'p', '>', 'h', 'i'};
        if (path == "/app.js") return Bytes{'1', ';'};
        return std::nullopt;
    }
};

constexpr std::string_view navigable[] = {"https://docs.example/"};
constexpr windhover::Header headers[] = {{"Content-Security-Policy", "default-src 'self'"}};
const windhover::WebPolicy policy{.media_types = windhover::web_policy().media_types,
                                  .unknown_media_type = "application/octet-stream",
                                  .headers = headers,
                                  .navigable = navigable,
                                  .new_windows = false,
                                  .downloads = false};

const std::wstring app = L"http://windhover.localhost/index.html";

// Runs what is waiting on the thread's message loop: the stand-in's completions among it.
void settle() {
    MSG message;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
}

// A call-back carrying `text` whole, counted against no page.
windhover::CallBack text_call_back(std::string text) {
    return {.head = std::move(text),
            .tail = std::make_shared<const windhover::SharedText>(std::string()),
            .claim = {}};
}

nlohmann::json json_of(const std::wstring& text) {
    return nlohmann::json::parse(narrow(text));
}

class WebViewHost : public ::testing::Test {
  protected:
    // The runtime version the stand-in plays: a recent one unless a fixture names another.
    [[nodiscard]] virtual const wchar_t* played() const { return nullptr; }

    void SetUp() override {
        SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", TEST_WEBVIEW_FOLDER);
        SetEnvironmentVariableW(L"TEST_WEBVIEW_VERSION", played());
        auto made = windhover::Platform::create(
            events, {.identifier = "com.windhover.webview-test", .policy = &policy});
        ASSERT_TRUE(made.has_value()) << made.error();
        runtime = std::move(*made);
        windhover::WindowConfig config;
        config.visible = false;
        auto window =
            runtime->windows().create_window(config, {.startup_script = "window.serviceMark = 7;"});
        ASSERT_TRUE(window.has_value()) << window.error();
        const auto get =
            reinterpret_cast<test_webview::GetDriver>(reinterpret_cast<void*>(GetProcAddress(
                GetModuleHandleW(L"EmbeddedBrowserWebView.dll"), "test_webview_driver")));
        ASSERT_NE(get, nullptr);
        driver = get();
        settle();  // the first navigation
        ASSERT_TRUE(driver->ready());
    }
    void TearDown() override { runtime.reset(); }

    // The page's side of the transport announcing its load's key.
    std::string announce(const std::wstring& source = app) {
        const std::string key(64, 'a');
        driver->post(source, windhover::win32::widen(R"({"kind":"page","key":")" + key + "\"}"));
        return key;
    }

    // A call from the page at `app`; its reply is the last of `events.replies`.
    void send_call(const std::string& key, std::uint64_t id, const std::string& command = "c") {
        driver->post(app, windhover::win32::widen(R"({"kind":"call","key":")" + key + R"(","id":)" +
                                                  std::to_string(id) + R"(,"cmd":")" + command +
                                                  R"(","args":"{}","body":null})"));
    }

    // Memory for a byte answer, asked for and filled as a command does: on a worker thread,
    // while the loop runs.
    ByteBuffer filled_on_a_worker(std::size_t size) {
        auto made = std::async(std::launch::async, [this, size] {
            auto buffer = runtime->transport().byte_buffer(size);
            auto memory = buffer.data();
            for (std::size_t i = 0; i < memory.size(); ++i)
                memory[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
            return buffer;
        });
        while (made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) settle();
        return made.get();
    }

    Events events;
    std::unique_ptr<windhover::Platform> runtime;
    test_webview::Driver* driver = nullptr;
};

// The stand-in plays a runtime from before shared buffers, still new enough for the shell.
class OlderWebViewHost : public WebViewHost {
  protected:
    [[nodiscard]] const wchar_t* played() const override { return L"100.0.1185.39"; }
};

// A runtime from before the context-menu event, which cannot tell the shell what its menu holds.
class MenuBlindWebViewHost : public WebViewHost {
  protected:
    [[nodiscard]] const wchar_t* played() const override { return L"94.0.992.31"; }
};

// Its Back or Reload would drop what the user typed: it shows no default menu at all. A runtime
// with the event shows the rest of the menu, the editing items where text is edited.
TEST_F(MenuBlindWebViewHost, ShowsNoDefaultContextMenu) {
    EXPECT_FALSE(driver->settings().context_menus);
    for (const auto* target : {L"page", L"editable", L"link"})
        EXPECT_TRUE(driver->right_click(target).empty()) << narrow(target);
}

TEST_F(WebViewHost, AContextMenuKeepsTheEditingItems) {
    EXPECT_TRUE(driver->settings().context_menus);
    const std::vector<std::wstring> editing = {L"emoji",
                                               L"-",
                                               L"undo",
                                               L"redo",
                                               L"-",
                                               L"cut",
                                               L"copy",
                                               L"paste",
                                               L"pasteAndMatchStyle",
                                               L"selectAll",
                                               L"-",
                                               L"spellCheck",
                                               L"writingDirection"};
    EXPECT_EQ(driver->right_click(L"editable"), editing);
    EXPECT_EQ(driver->right_click(L"page"), std::vector<std::wstring>{});
}

std::string text_of(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST_F(WebViewHost, ShowsTheAppsPageWithItsScriptInTheWindow) {
    // The first address went through the policy and committed; nothing starts before the key.
    EXPECT_EQ(events.started.size(), 0u);
    EXPECT_EQ(driver->filters(), std::vector<std::wstring>{L"http://windhover.localhost/*"});
    EXPECT_EQ(driver->runtime_kind(), 1);  // the folder variable names a fixed-version runtime
    const auto scripts = driver->scripts();
    ASSERT_EQ(scripts.size(), 1u);
    const std::string script = narrow(scripts[0]);
    EXPECT_NE(script.find("__WINDHOVER_INTERNALS__"), std::string::npos);
    // The services' script runs after the bridge, in the app's own top frame only.
    const auto guard = script.find(
        "if (window === window.top && location.origin === "
        "\"http://windhover.localhost\")");
    ASSERT_NE(guard, std::string::npos);
    EXPECT_GT(script.find("window.serviceMark = 7;"), guard);
    EXPECT_GT(guard, script.find("__WINDHOVER_INTERNALS__"));

    // The runtime's data folder is the app's local data, so its browsing data lands in the
    // "EBWebView" folder that the file-system scope denies page script.
    const auto local = runtime->directories().directory(windhover::BaseDirectory::app_local_data);
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(std::filesystem::path(driver->user_data()), *local);
    EXPECT_TRUE(std::filesystem::is_directory(driver->user_data()));

    // The web view fills the window's client area and follows it.
    EXPECT_TRUE(driver->visible());
    const auto state = runtime->windows().window_state("main");
    ASSERT_TRUE(state.has_value());
    RECT bounds = driver->bounds();
    EXPECT_EQ(bounds.right - bounds.left, static_cast<LONG>(state->inner_size.width));
    EXPECT_EQ(bounds.bottom - bounds.top, static_cast<LONG>(state->inner_size.height));
    SetWindowPos(driver->parent(), nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(driver->parent(), &client);
    bounds = driver->bounds();
    EXPECT_EQ(bounds.right, client.right);
    EXPECT_EQ(bounds.bottom, client.bottom);
    EXPECT_GT(client.right, static_cast<LONG>(state->inner_size.width));

    EXPECT_FALSE(driver->closed());
    runtime->windows().act("main", windhover::WindowAction::close);
    settle();
    EXPECT_TRUE(driver->closed());
}

TEST_F(WebViewHost, CarriesCallsAnswersAndCallBacks) {
    const auto key = announce();
    ASSERT_EQ(events.started.size(), 1u);
    const PageId page = events.started[0].first;
    EXPECT_EQ(events.started[0].second, key);
    announce();  // a second key for the same load is refused
    EXPECT_EQ(events.started.size(), 1u);

    // Bytes come as base64 ("AAEC/w==": 0, 1, 2, 255); the caller is what the shell saw.
    driver->post(
        app,
        LR"({"kind":"call","key":")" + windhover::win32::widen(key) +
            LR"(","id":5,"cmd":"plugin:fs|write","args":"{\"path\":\"x\"}","body":"AAEC/w=="})");
    ASSERT_EQ(events.calls.size(), 1u);
    auto& call = events.calls[0];
    EXPECT_EQ(call.caller.window, "main");
    EXPECT_EQ(call.caller.webview, "main");
    EXPECT_EQ(call.caller.origin, windhover::Origin::local);
    EXPECT_EQ(call.caller.url, narrow(app));
    EXPECT_EQ(call.caller.page, page);
    EXPECT_EQ(call.key, key);
    EXPECT_EQ(call.command, "plugin:fs|write");
    EXPECT_EQ(std::move(call.args).text(), R"({"path":"x"})");
    EXPECT_EQ(std::move(call.body).bytes(), (Bytes{0, 1, 2, 255}));

    events.replies[0](
        Answer{.kind = Answer::Kind::value, .text = R"({"ok":true})", .bytes = {}, .claim = {}});
    events.replies[0](
        Answer{.kind = Answer::Kind::error, .text = "no \"such\" file", .bytes = {}, .claim = {}});
    auto posted = driver->take_posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(json_of(posted[0]),
              nlohmann::json::parse(R"({"kind":"value","id":5,"value":{"ok":true}})"));
    EXPECT_EQ(json_of(posted[1]),
              nlohmann::json::parse(R"({"kind":"error","id":5,"message":"no \"such\" file"})"));

    EXPECT_TRUE(runtime->transport().call_back(page, 3, text_call_back(R"([1,"a"])")));
    EXPECT_FALSE(runtime->transport().call_back(page + 1, 3, text_call_back("null")));
    posted = driver->take_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(json_of(posted[0]),
              nlohmann::json::parse(R"({"kind":"callback","id":3,"payload":[1,"a"]})"));

    // The page moving within its document (a fragment, the history API) is still the page; a
    // message from the address it left is not.
    driver->change_address(L"http://windhover.localhost/index.html#settings");
    const std::wstring call_text =
        LR"({"kind":"call","key":"k","id":7,"cmd":"c","args":"{}","body":null})";
    driver->post(app, call_text);
    EXPECT_EQ(events.calls.size(), 1u);
    driver->post(L"http://windhover.localhost/index.html#settings", call_text);
    ASSERT_EQ(events.calls.size(), 2u);
    EXPECT_EQ(events.calls[1].caller.page, page);
    EXPECT_EQ(events.calls[1].caller.url, "http://windhover.localhost/index.html#settings");
    driver->change_address(app);
    events.calls.pop_back();
    events.replies.pop_back();

    // A malformed call is answered with why; one without an id cannot be answered at all.
    driver->post(app,
                 LR"({"kind":"call","key":"k","id":6,"cmd":"c","args":"{}","body":"not base64"})");
    driver->post(app, LR"({"kind":"call","key":"k","cmd":"c"})");
    driver->post(app, L"not json");
    posted = driver->take_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(json_of(posted[0])["id"], 6);
    EXPECT_EQ(json_of(posted[0])["kind"], "error");
    EXPECT_EQ(events.calls.size(), 1u);

    // A new load ends the page: an answer still owed to it goes nowhere, call-backs neither,
    // and a call that still comes with its key belongs to no page, which the core refuses.
    ASSERT_TRUE(driver->navigate(app, false));
    EXPECT_EQ(events.ended, std::vector<PageId>{page});
    events.replies[0](Answer{.kind = Answer::Kind::value, .text = "1", .bytes = {}, .claim = {}});
    EXPECT_FALSE(runtime->transport().call_back(page, 3, text_call_back("null")));
    EXPECT_TRUE(driver->take_posted().empty());
    send_call(key, 8);
    ASSERT_EQ(events.calls.size(), 2u);
    EXPECT_EQ(events.calls[1].caller.page, windhover::no_page);
    announce();
    ASSERT_EQ(events.started.size(), 2u);
    const PageId next = events.started[1].first;
    EXPECT_GT(next, page);

    // The end of a process the runtime starts again by itself (here the GPU's) leaves the page as
    // it is. The top frame's renderer's end takes the page with it.
    driver->fail(6, 3, 1);
    EXPECT_EQ(events.ended, std::vector<PageId>{page});
    EXPECT_TRUE(runtime->transport().call_back(next, 3, text_call_back("null")));
    driver->fail(1, 3, 1);
    EXPECT_EQ(events.ended, (std::vector<PageId>{page, next}));
    EXPECT_FALSE(runtime->transport().call_back(next, 3, text_call_back("null")));
}

// A renderer that dies or hangs takes its page with it, and the view loads the app's page again
// in place of the runtime's error page; the new page's console hears why. The
// third death within a minute leaves the shell's plain page, which gets no bridge, and the view
// stays there.
TEST_F(WebViewHost, ADeadRendererIsReplacedUntilItKeepsDying) {
    const struct {
        int kind, reason, exit_code;
        const char* note;
    } deaths[] = {
        {1, 3, -1073741819,
         "The page was reloaded because its web process ended (it crashed, exit code "
         "-1073741819)."},
        {1, 2, 1,
         "The page was reloaded because its web process ended (it was terminated, exit code 1)."},
    };
    for (const auto& death : deaths) {
        SCOPED_TRACE(death.note);
        announce();
        const PageId page = events.started.back().first;
        send_call(std::string(64, 'a'), 1);
        static_cast<void>(driver->take_posted());
        const auto navigated = events.started.size();
        driver->fail(death.kind, death.reason, death.exit_code);
        EXPECT_EQ(events.ended.back(), page);
        EXPECT_FALSE(runtime->transport().call_back(page, 3, text_call_back("null")));
        settle();
        // A document's side announces once: a second page at the same address means a new load.
        EXPECT_EQ(driver->navigated(), app);
        announce();
        ASSERT_EQ(events.started.size(), navigated + 1);
        const auto posted = driver->take_posted();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(json_of(posted[0]), (nlohmann::json{{"kind", "console"}, {"text", death.note}}));
    }
    // Only the page that starts right after a death hears of it.
    ASSERT_TRUE(driver->navigate(app, false));
    announce();
    EXPECT_TRUE(driver->take_posted().empty());

    const PageId last = events.started.back().first;
    driver->fail(1, 5, 1);
    EXPECT_EQ(events.ended.back(), last);
    settle();
    EXPECT_NE(driver->shown_html().find(L"This page stopped working"), std::wstring::npos);
    EXPECT_EQ(driver->navigated(), app);  // not loaded again
    const auto started = events.started.size();
    announce(L"about:blank");
    EXPECT_EQ(events.started.size(), started);
}

TEST_F(WebViewHost, ByteAnswersArriveInSharedBuffers) {
    const auto key = announce();
    std::uint64_t id = 0;
    // The command's own memory is the buffer the page gets: no buffer is made at the answer,
    // and each is closed once posted, the page's mapping all that is left of it.
    for (const std::size_t size : {std::size_t{1}, std::size_t{64} << 20}) {
        SCOPED_TRACE(size);
        send_call(key, ++id);
        auto bytes = filled_on_a_worker(size);
        const std::string expected = text_of(bytes.data());
        const long made = driver->shared_buffers_made();
        events.replies.back()(Answer{
            .kind = Answer::Kind::bytes, .text = {}, .bytes = std::move(bytes), .claim = {}});
        EXPECT_EQ(driver->shared_buffers_made(), made);
        EXPECT_EQ(driver->shared_buffers_open(), 0);
        EXPECT_TRUE(driver->take_posted().empty());
        const auto shared = driver->take_shared();
        ASSERT_EQ(shared.size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(shared[0].data),
                  (nlohmann::json{{"kind", "bytes"}, {"id", id}}));
        EXPECT_TRUE(shared[0].bytes == expected);
        EXPECT_TRUE(shared[0].writable);
    }

    // No bytes need no buffer: the answer says so in its message.
    send_call(key, ++id);
    events.replies.back()(Answer{
        .kind = Answer::Kind::bytes, .text = {}, .bytes = filled_on_a_worker(0), .claim = {}});
    auto posted = driver->take_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(json_of(posted[0]), (nlohmann::json{{"kind", "bytes"}, {"id", id}, {"base64", ""}}));

    // Bytes not in such memory (a command's own vector, or memory the command filled only in
    // part) are copied into a buffer of their exact size.
    send_call(key, ++id);
    events.replies.back()(
        Answer{.kind = Answer::Kind::bytes, .text = {}, .bytes = Bytes{0, 255, 16}, .claim = {}});
    send_call(key, ++id);
    auto part = filled_on_a_worker(1000);
    const std::string kept = text_of(part.data().first(10));
    part.shrink(10);
    events.replies.back()(
        Answer{.kind = Answer::Kind::bytes, .text = {}, .bytes = std::move(part), .claim = {}});
    const auto shared = driver->take_shared();
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0].bytes, std::string("\0\xff\x10", 3));
    EXPECT_EQ(shared[1].bytes, kept);
    EXPECT_TRUE(driver->take_posted().empty());
    EXPECT_EQ(driver->shared_buffers_open(), 0);

    // Memory a command let go of on its worker is closed on the loop.
    const long made = driver->shared_buffers_made();
    auto dropped = filled_on_a_worker(4096);
    EXPECT_EQ(driver->shared_buffers_made(), made + 1);
    EXPECT_EQ(driver->shared_buffers_open(), 1);
    std::async(std::launch::async, [&dropped] { dropped = ByteBuffer(); }).get();
    settle();
    EXPECT_EQ(driver->shared_buffers_open(), 0);

    // A loop that does not come to a worker's request (busy, or no longer running as the app
    // ends) leaves the worker heap memory: nothing is made for it, then or later.
    auto unserved = std::async(std::launch::async, [this] {
                        return runtime->transport().byte_buffer(4096);
                    }).get();
    settle();
    EXPECT_EQ(unserved.size(), 4096u);
    EXPECT_EQ(driver->shared_buffers_made(), made + 1);
}

TEST_F(OlderWebViewHost, ByteAnswersGoAsBase64) {
    const auto key = announce();
    std::uint64_t id = 0;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        send_call(key, ++id);
        auto bytes = filled_on_a_worker(size);
        const Bytes expected(bytes.data().begin(), bytes.data().end());
        events.replies.back()(Answer{
            .kind = Answer::Kind::bytes, .text = {}, .bytes = std::move(bytes), .claim = {}});
        const auto posted = driver->take_posted();
        ASSERT_EQ(posted.size(), 1u);
        const auto message = json_of(posted[0]);
        EXPECT_EQ(message["kind"], "bytes");
        EXPECT_EQ(message["id"], id);
        const auto decoded =
            windhover::win32::webview::base64_decode(message["base64"].get<std::string>());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(*decoded == expected);
    }
    EXPECT_TRUE(driver->take_shared().empty());
    EXPECT_EQ(driver->shared_buffers_made(), 0);
}

TEST_F(WebViewHost, RefusesMessagesFromAnyOtherDocument) {
    // Only the document the top frame committed speaks for the page: a message naming another
    // address (a subframe's, a stale document's, another origin's) is dropped unanswered.
    for (const auto* source :
         {L"http://evil.example/index.html", L"http://windhover.localhost/other.html",
          L"http://windhover.localhost.evil.example/index.html"}) {
        SCOPED_TRACE(narrow(source));
        announce(source);
        driver->post(source,
                     LR"({"kind":"call","key":"k","id":1,"cmd":"c","args":"{}","body":null})");
        EXPECT_TRUE(events.started.empty());
        EXPECT_TRUE(events.calls.empty());
        EXPECT_TRUE(driver->take_posted().empty());
    }

    // A page the policy lets the web view show gets no key; its calls name it as remote.
    ASSERT_TRUE(driver->navigate(L"https://docs.example/guide", false));
    announce(L"https://docs.example/guide");
    EXPECT_TRUE(events.started.empty());
    driver->post(L"https://docs.example/guide",
                 LR"({"kind":"call","key":"k","id":1,"cmd":"c","args":"{}","body":null})");
    ASSERT_EQ(events.calls.size(), 1u);
    EXPECT_EQ(events.calls[0].caller.origin, windhover::Origin::remote);
    EXPECT_EQ(events.calls[0].caller.page, windhover::no_page);
}

TEST_F(WebViewHost, AppliesTheNavigationAndDownloadPolicy) {
    struct Case {
        const wchar_t* address;
        bool subframe;
        bool allowed;
    };
    for (const auto& [address, subframe, allowed] : {
             Case{L"http://windhover.localhost/settings.html", false, true},
             Case{L"https://docs.example/guide", true, true},
             Case{L"https://docs.example.evil/guide", false, false},
             Case{L"file:///C:/windows/win.ini", false, false},
             Case{L"http://evil.example/", true, false},
         }) {
        SCOPED_TRACE(narrow(address));
        EXPECT_EQ(driver->navigate(address, subframe), allowed);
    }
    // No window of its own, even for an address it could show.
    EXPECT_TRUE(driver->new_window(L"https://docs.example/guide"));
    // Every download is cancelled, and the page's console says why.
    EXPECT_TRUE(driver->download(L"http://windhover.localhost/report.pdf"));
    const auto posted = driver->take_posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(json_of(posted[0])["kind"], "console");
}

TEST_F(WebViewHost, ServesTheAppsOwnContentFromItsAssets) {
    test_webview::Response response;
    ASSERT_TRUE(driver->request(L"http://windhover.localhost/index.html", L"GET", response));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers,
              L"Content-Type: text/html\r\nContent-Security-Policy: default-src 'self'");
    // Read whole, later and on another thread than the one that answered.
    EXPECT_EQ(response.body, "<p>hi");
    EXPECT_EQ(response.stated_size, 5u);

    ASSERT_TRUE(driver->request(L"http://windhover.localhost/app.js?v=2#top", L"GET", response));
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.headers.starts_with(L"Content-Type: text/javascript\r\n"));
    EXPECT_EQ(response.body, "1;");

    for (const auto& [address, method] :
         {std::pair{L"http://windhover.localhost/missing.css", L"GET"},
          std::pair{L"http://windhover.localhost/index.html", L"POST"}}) {
        ASSERT_TRUE(driver->request(address, method, response));
        EXPECT_EQ(response.status, 404);
        EXPECT_EQ(response.headers, L"Content-Type: text/plain");
    }
    // Anything else is the network's.
    EXPECT_FALSE(driver->request(L"https://docs.example/index.html", L"GET", response));
}

// The runtime's library still owns what it made (here the controller the stand-in keeps): it is
// not unloaded under them when the environment goes.
TEST_F(WebViewHost, TheRuntimesLibraryStaysWhileItsObjectsLive) {
    runtime.reset();
    EXPECT_NE(GetModuleHandleW(L"EmbeddedBrowserWebView.dll"), nullptr);
    EXPECT_TRUE(driver->closed());
    EXPECT_FALSE(driver->close_failed());
}

TEST(WebViewRuntime, OneTooOldFailsTheWindowNamingBothVersions) {
    Events events;
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", TEST_WEBVIEW_FOLDER);
    SetEnvironmentVariableW(L"TEST_WEBVIEW_VERSION", L"91.0.864.59");
    auto made = windhover::Platform::create(
        events, {.identifier = "com.windhover.webview-test", .policy = &policy});
    ASSERT_TRUE(made.has_value()) << made.error();
    windhover::WindowConfig config;
    config.visible = false;
    const auto window = (*made)->windows().create_window(config, {});
    ASSERT_FALSE(window.has_value());
    EXPECT_NE(window.error().message.find("91.0.864.59"), std::string::npos) << window.error();
    EXPECT_NE(window.error().message.find("92.0.902.49"), std::string::npos) << window.error();
    EXPECT_TRUE((*made)->windows().window_labels().empty());
}

}  // namespace
