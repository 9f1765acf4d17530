// The web-view layer's own objects against the stand-in runtime, under wine: the handlers carry
// the IIDs the runtime's reference publishes and answer for them, as the runtime asks of a
// handler before it keeps or calls it (one that answers only IUnknown is refused, and a launch
// with it fails); and the developer tools open through the runtime.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win32/system/wide_text.hpp"
#include "platform/win32/webview/environment.hpp"
#include "platform/win32/webview/web_host.hpp"
#include "test_webview/driver.hpp"

namespace {

using namespace windhover::win32::webview;

// Each interface's IID as the reference writes it.
template <class Interface>
std::string text_of() {
    wchar_t text[40];
    StringFromGUID2(Interface::iid, text, 40);
    return windhover::win32::narrow(text);
}

TEST(WebViewLayer, HandlersCarryThePublishedIids) {
    const std::pair<std::string, std::string> published[] = {
        {text_of<EnvironmentCreated>(), "{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
        {text_of<ControllerCreated>(), "{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
        {text_of<ScriptAdded>(), "{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
        {text_of<WebMessageReceived>(), "{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
        {text_of<NavigationStarting>(), "{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
        {text_of<ContentLoading>(), "{364471E7-F2BE-4910-BDBA-D72077D51C4B}"},
        {text_of<NewWindowRequested>(), "{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
        {text_of<WebResourceRequested>(), "{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
        {text_of<DownloadStarting>(), "{EFEDC989-C396-41CA-83F7-07F845A55724}"},
        {text_of<ProcessFailed>(), "{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
        {text_of<AcceleratorKeyPressed>(), "{B29C7E28-FA79-41A8-8E44-65811C76DCB2}"},
        {text_of<DevToolsProtocolCalled>(), "{5C4889F0-5EF6-4C5A-952C-D8F1B92D0574}"},
        {text_of<AcceleratorKeyPressedArgs>(), "{9F760F8A-FB79-42BE-9990-7B56900FA9C7}"},
        {text_of<Environment>(), "{B96D755E-0319-4E92-A296-23436F46A1FC}"},
        {text_of<Environment12>(), "{F503DB9B-739F-48DD-B151-FDFCF253F54E}"},
        {text_of<Controller>(), "{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
        {text_of<WebView>(), "{76ECEACB-0462-4D94-AC83-423A6793775E}"},
        {text_of<WebView4>(), "{20D02D59-6DF2-42DC-BD06-F98A694B1302}"},
        {text_of<WebView17>(), "{702E75D4-FD44-434D-9D70-1A68A6B1192A}"},
        {text_of<SharedBuffer>(), "{B747A495-0C6F-449E-97B8-2F81E9D6AB43}"},
        {text_of<WebView11>(), "{0BE78E56-C193-4051-B943-23B460C08BDB}"},
        {text_of<ContextMenuRequested>(), "{04D3FE1D-AB87-42FB-A898-DA241D35B63C}"},
        {text_of<ContextMenuRequestedArgs>(), "{A1D309EE-C03F-11EB-8529-0242AC130003}"},
        {text_of<ContextMenuItems>(), "{F562A2F5-C415-45CF-B909-D4B7C1E276D3}"},
        {text_of<ContextMenuItem>(), "{7AED49E3-A93F-497A-811C-749C6B6B6C65}"},
    };
    for (const auto& [declared, reference] : published) EXPECT_EQ(declared, reference);

    // A handler of ours answers for its own interface and for IUnknown, and for nothing else.
    const auto loading =
        handler<ContentLoading>([](WebView*, ContentLoadingArgs*) { return S_OK; });
    void* out = nullptr;
    EXPECT_EQ(loading->QueryInterface(ContentLoading::iid, &out), S_OK);
    EXPECT_EQ(out, loading.get());
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(loading->QueryInterface(IID_IUnknown, &out), S_OK);
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(loading->QueryInterface(NavigationStarting::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

// An environment-completed handler as the layer's were before each answered for its own
// interface: IUnknown only.
class UnknownOnly final : public EnvironmentCreated {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown ? this : nullptr;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT, Environment*) override {
        invoked = true;
        return S_OK;
    }
    ULONG references = 1;
    bool invoked = false;
};

const std::filesystem::path stand_in_folder = TEST_WEBVIEW_FOLDER;

TEST(WebViewLayer, TheRuntimeRefusesAHandlerThatAnswersOnlyIUnknown) {
    const auto folder = std::filesystem::temp_directory_path() / L"webview-layer-refused";
    const windhover::win32::LibraryHandle library(
        LoadLibraryW(windhover::win32::client_library(
                         {.version = {}, .folder = stand_in_folder, .fixed_version = true})
                         .c_str()));
    ASSERT_TRUE(library);
    const auto factory = reinterpret_cast<CreateEnvironment>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), environment_factory)));
    ASSERT_NE(factory, nullptr);

    UnknownOnly refused;
    EXPECT_EQ(factory(true, RuntimeKind::fixed_version, folder.c_str(), nullptr, &refused),
              E_NOINTERFACE);
    auto outcome = std::make_shared<Creation<Environment>>();
    const auto answering = creation_handler<EnvironmentCreated>(outcome);
    ASSERT_EQ(factory(true, RuntimeKind::fixed_version, folder.c_str(), nullptr, answering.get()),
              S_OK);
    EXPECT_TRUE(pump_until([&] { return outcome->done; }, start_timeout_ms));
    EXPECT_TRUE(SUCCEEDED(outcome->result) && outcome->made);
    EXPECT_FALSE(refused.invoked);
    EXPECT_EQ(refused.references, 1u);  // not kept either
}

struct NoEvents final : windhover::PageEvents {
    void on_call(windhover::bridge::Incoming, windhover::bridge::Reply) override {}
    void on_page_start(windhover::PageId, std::string) override {}
    void on_page_end(windhover::PageId) override {}
};

// What the window's configuration asks of its web view reaches the runtime's settings before
// the first document; the developer tools open only where they are allowed, and then stay open.
TEST(WebViewLayer, TheWindowsSettingsReachTheRuntimeAndDeveloperToolsOpenWhereAllowed) {
    SetEnvironmentVariableW(L"TEST_WEBVIEW_VERSION", nullptr);
    auto environment =
        WebEnvironment::create({.version = {}, .folder = stand_in_folder, .fixed_version = true},
                               std::filesystem::temp_directory_path() / L"webview-layer-devtools");
    ASSERT_TRUE(environment.has_value()) << environment.error();
    EXPECT_EQ((*environment)->version(), "120.0.2210.91");
    struct Case {
        bool script, devtools, zoom_keys;
        std::optional<Color> background;
        std::optional<unsigned> shown;  // as the runtime holds it: 0xAARRGGBB
    };
    const Case cases[] = {
        {true, true, false, Color{.a = 255, .r = 0x06, .g = 0x09, .b = 0x0e}, 0xff06090eu},
        {false, false, true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.devtools);
        const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        NoEvents events;
        windhover::PageNumbers numbers;
        const windhover::WebPolicy policy{};
        auto host = WebHost::create((*environment)->get(), window,
                                    {.label = "main",
                                     .url = std::string(own_origin) + "/index.html",
                                     .startup_script = {},
                                     .script = c.script,
                                     .devtools = c.devtools,
                                     .zoom_keys = c.zoom_keys,
                                     .background = c.background,
                                     .policy = &policy,
                                     .events = &events,
                                     .numbers = &numbers,
                                     .asset = [](std::string_view) { return std::nullopt; },
                                     .answers = nullptr,
                                     .lost = {}});
        ASSERT_TRUE(host.has_value()) << host.error();
        const auto driver =
            reinterpret_cast<test_webview::GetDriver>(reinterpret_cast<void*>(GetProcAddress(
                GetModuleHandleW(L"EmbeddedBrowserWebView.dll"), "test_webview_driver")))();
        const auto settings = driver->settings();
        EXPECT_EQ(settings.script, c.script);
        EXPECT_EQ(settings.devtools, c.devtools);
        EXPECT_EQ(settings.zoom, c.zoom_keys);
        EXPECT_EQ(driver->background(), c.shown);

        // The runtime can open them, or bring them forward, and has no way to close them: each
        // toggle opens, and says they are open.
        for (int asked = 1; asked <= 2; ++asked) {
            const auto open = (*host)->toggle_devtools();
            if (!c.devtools) {
                ASSERT_FALSE(open.has_value());
                EXPECT_NE(open.error().find("no developer tools"), std::string::npos);
                EXPECT_EQ(driver->devtools_opened(), 0);
                continue;
            }
            ASSERT_TRUE(open.has_value()) << open.error();
            EXPECT_TRUE(*open);
            EXPECT_EQ(driver->devtools_opened(), asked);
        }
        host->reset();
        DestroyWindow(window);
    }
}

}  // namespace
