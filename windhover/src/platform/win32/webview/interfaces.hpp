#pragma once
// The web-view runtime's COM interfaces, as far as the shell uses them, declared from the
// runtime's public reference: each interface's IID and its methods in their vtable slots. A
// method the shell never calls still holds its slot (by its documented name, without its
// parameters); its body here is never reached through the runtime's objects, and lets a
// stand-in runtime implement only what it needs.

#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace windhover::win32::webview {

// An event subscription, for the matching remove_ call.
struct EventToken {
    std::int64_t value = 0;
};

struct Environment;
struct Controller;
struct WebView;
struct WebMessageReceivedArgs;
struct NavigationStartingArgs;
struct ContentLoadingArgs;
struct NewWindowRequestedArgs;
struct WebResourceRequestedArgs;
struct WebResourceRequest;
struct WebResourceResponse;
struct DownloadStartingArgs;
struct ProcessFailedArgs;
struct SharedBuffer;
struct Settings;
struct AcceleratorKeyPressedArgs;
struct ContextMenuRequestedArgs;

// A completion or event handler: the runtime calls Invoke with the result or the sender and
// its arguments. Every handler interface has this one method after IUnknown's, and an IID of its
// own that the runtime asks the handler for (QueryInterface) before it keeps or calls it.
template <class FirstArgument, class SecondArgument>
struct Handler : IUnknown {
    using First = FirstArgument;
    using Second = SecondArgument;
    virtual HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) = 0;
};

struct EnvironmentCreated : Handler<HRESULT, Environment*> {
    static constexpr GUID iid = {
        0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
};
struct ControllerCreated : Handler<HRESULT, Controller*> {
    static constexpr GUID iid = {
        0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
};
struct ScriptAdded : Handler<HRESULT, LPCWSTR> {
    static constexpr GUID iid = {
        0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
};
struct WebMessageReceived : Handler<WebView*, WebMessageReceivedArgs*> {
    static constexpr GUID iid = {
        0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
};
// For the top frame's navigations and for its subframes' alike.
struct NavigationStarting : Handler<WebView*, NavigationStartingArgs*> {
    static constexpr GUID iid = {
        0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
};
struct ContentLoading : Handler<WebView*, ContentLoadingArgs*> {
    static constexpr GUID iid = {
        0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
};
struct NewWindowRequested : Handler<WebView*, NewWindowRequestedArgs*> {
    static constexpr GUID iid = {
        0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
};
struct WebResourceRequested : Handler<WebView*, WebResourceRequestedArgs*> {
    static constexpr GUID iid = {
        0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
};
struct DownloadStarting : Handler<WebView*, DownloadStartingArgs*> {
    static constexpr GUID iid = {
        0xefedc989, 0xc396, 0x41ca, {0x83, 0xf7, 0x07, 0xf8, 0x45, 0xa5, 0x57, 0x24}};
};
struct ProcessFailed : Handler<WebView*, ProcessFailedArgs*> {
    static constexpr GUID iid = {
        0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
};

// A key the web view is about to give the page that an app may take as a shortcut: the keys held
// with Ctrl or Alt, the function keys, Escape and the like.
struct AcceleratorKeyPressed : Handler<Controller*, AcceleratorKeyPressedArgs*> {
    static constexpr GUID iid = {
        0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};
};
// The user asked for the page's context menu (a right-click, the menu key, Shift+F10).
struct ContextMenuRequested : Handler<WebView*, ContextMenuRequestedArgs*> {
    static constexpr GUID iid = {
        0x04d3fe1d, 0xab87, 0x42fb, {0xa8, 0x98, 0xda, 0x24, 0x1d, 0x35, 0xb6, 0x3c}};
};
// The answer to a developer-protocol call: the result as a JSON text.
struct DevToolsProtocolCalled : Handler<HRESULT, LPCWSTR> {
    static constexpr GUID iid = {
        0x5c4889f0, 0x5ef6, 0x4c5a, {0x95, 0x2c, 0xd8, 0xf1, 0xb9, 0x2d, 0x05, 0x74}};
};

#define WINDHOVER_UNUSED_SLOT(name)            \
    virtual HRESULT STDMETHODCALLTYPE name() { \
        return E_NOTIMPL;                      \
    }

// Which requests a resource filter catches: all of them.
inline constexpr int resource_context_all = 0;

struct Environment : IUnknown {
    static constexpr GUID iid = {
        0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND, ControllerCreated*) {
        return E_NOTIMPL;
    }
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                                WebResourceResponse**) {
        return E_NOTIMPL;
    }
    // "120.0.2210.91", with the channel's name after a space for a preview channel ("... beta").
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(add_NewBrowserVersionAvailable)
    WINDHOVER_UNUSED_SLOT(remove_NewBrowserVersionAvailable)
};

// The environment's additions up to the shared buffers, each interface extending the one before:
// the slots of the second to the eleventh, then the twelfth's one method.
struct Environment12 : Environment {
    static constexpr GUID iid = {
        0xf503db9b, 0x739f, 0x48dd, {0xb1, 0x51, 0xfd, 0xfc, 0xf2, 0x53, 0xf5, 0x4e}};
    WINDHOVER_UNUSED_SLOT(CreateWebResourceRequest)
    WINDHOVER_UNUSED_SLOT(CreateCoreWebView2CompositionController)
    WINDHOVER_UNUSED_SLOT(CreateCoreWebView2PointerInfo)
    WINDHOVER_UNUSED_SLOT(GetAutomationProviderForWindow)
    WINDHOVER_UNUSED_SLOT(add_BrowserProcessExited)
    WINDHOVER_UNUSED_SLOT(remove_BrowserProcessExited)
    WINDHOVER_UNUSED_SLOT(CreatePrintSettings)
    WINDHOVER_UNUSED_SLOT(get_UserDataFolder)
    WINDHOVER_UNUSED_SLOT(add_ProcessInfosChanged)
    WINDHOVER_UNUSED_SLOT(remove_ProcessInfosChanged)
    WINDHOVER_UNUSED_SLOT(GetProcessInfos)
    WINDHOVER_UNUSED_SLOT(CreateContextMenuItem)
    WINDHOVER_UNUSED_SLOT(CreateCoreWebView2ControllerOptions)
    WINDHOVER_UNUSED_SLOT(CreateCoreWebView2ControllerWithOptions)
    WINDHOVER_UNUSED_SLOT(CreateCoreWebView2CompositionControllerWithOptions)
    WINDHOVER_UNUSED_SLOT(get_FailureReportFolderPath)
    // Memory shared with the page's renderer, shown to page script as an ArrayBuffer.
    virtual HRESULT STDMETHODCALLTYPE CreateSharedBuffer(UINT64, SharedBuffer**) {
        return E_NOTIMPL;
    }
};

// What the web view lets page script and the user do: run script, open the developer tools,
// zoom with the keyboard and the wheel.
struct Settings : IUnknown {
    static constexpr GUID iid = {
        0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
    WINDHOVER_UNUSED_SLOT(get_IsScriptEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_IsWebMessageEnabled)
    WINDHOVER_UNUSED_SLOT(put_IsWebMessageEnabled)
    WINDHOVER_UNUSED_SLOT(get_AreDefaultScriptDialogsEnabled)
    WINDHOVER_UNUSED_SLOT(put_AreDefaultScriptDialogsEnabled)
    WINDHOVER_UNUSED_SLOT(get_IsStatusBarEnabled)
    WINDHOVER_UNUSED_SLOT(put_IsStatusBarEnabled)
    WINDHOVER_UNUSED_SLOT(get_AreDevToolsEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_AreDefaultContextMenusEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_AreHostObjectsAllowed)
    WINDHOVER_UNUSED_SLOT(put_AreHostObjectsAllowed)
    WINDHOVER_UNUSED_SLOT(get_IsZoomControlEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_IsBuiltInErrorPageEnabled)
    WINDHOVER_UNUSED_SLOT(put_IsBuiltInErrorPageEnabled)
};

// Why the keyboard focus moves into the web view: the app gives it (programmatic), or the user
// tabs in from the control before it or after it.
enum class MoveFocusReason : int { programmatic = 0, next = 1, previous = 2 };

struct Controller : IUnknown {
    static constexpr GUID iid = {
        0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
    WINDHOVER_UNUSED_SLOT(get_IsVisible)
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_Bounds)
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_ZoomFactor)
    WINDHOVER_UNUSED_SLOT(put_ZoomFactor)
    WINDHOVER_UNUSED_SLOT(add_ZoomFactorChanged)
    WINDHOVER_UNUSED_SLOT(remove_ZoomFactorChanged)
    WINDHOVER_UNUSED_SLOT(SetBoundsAndZoomFactor)
    // Gives the keyboard focus to the page; the runtime's own child window takes it.
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(add_MoveFocusRequested)
    WINDHOVER_UNUSED_SLOT(remove_MoveFocusRequested)
    WINDHOVER_UNUSED_SLOT(add_GotFocus)
    WINDHOVER_UNUSED_SLOT(remove_GotFocus)
    WINDHOVER_UNUSED_SLOT(add_LostFocus)
    WINDHOVER_UNUSED_SLOT(remove_LostFocus)
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(AcceleratorKeyPressed*,
                                                                EventToken*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(remove_AcceleratorKeyPressed)
    WINDHOVER_UNUSED_SLOT(get_ParentWindow)
    WINDHOVER_UNUSED_SLOT(put_ParentWindow)
    // The parent window moved on the screen: the runtime places its pop-ups (a select's list, a
    // date picker) and what it tells accessibility tools from where the window is now.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() { return E_NOTIMPL; }
    // Ends the web view and destroys the runtime's child window, which must still exist.
    virtual HRESULT STDMETHODCALLTYPE Close() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView**) { return E_NOTIMPL; }
};

// A colour as the runtime takes it, by value: alpha first.
struct Color {
    BYTE a, r, g, b;
};

// The controller's second form: the colour shown where the page has painted nothing yet.
struct Controller2 : Controller {
    static constexpr GUID iid = {
        0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
    WINDHOVER_UNUSED_SLOT(get_DefaultBackgroundColor)
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color) { return E_NOTIMPL; }
};

struct WebView : IUnknown {
    static constexpr GUID iid = {
        0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
    virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings**) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) { return E_NOTIMPL; }
    // Shows the HTML given as a new document at "about:blank", outside every origin of the app.
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(NavigationStarting*, EventToken*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(remove_NavigationStarting)
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ContentLoading*, EventToken*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(remove_ContentLoading)
    WINDHOVER_UNUSED_SLOT(add_SourceChanged)
    WINDHOVER_UNUSED_SLOT(remove_SourceChanged)
    WINDHOVER_UNUSED_SLOT(add_HistoryChanged)
    WINDHOVER_UNUSED_SLOT(remove_HistoryChanged)
    WINDHOVER_UNUSED_SLOT(add_NavigationCompleted)
    WINDHOVER_UNUSED_SLOT(remove_NavigationCompleted)
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(NavigationStarting*,
                                                                  EventToken*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(remove_FrameNavigationStarting)
    WINDHOVER_UNUSED_SLOT(add_FrameNavigationCompleted)
    WINDHOVER_UNUSED_SLOT(remove_FrameNavigationCompleted)
    WINDHOVER_UNUSED_SLOT(add_ScriptDialogOpening)
    WINDHOVER_UNUSED_SLOT(remove_ScriptDialogOpening)
    WINDHOVER_UNUSED_SLOT(add_PermissionRequested)
    WINDHOVER_UNUSED_SLOT(remove_PermissionRequested)
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ProcessFailed*, EventToken*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(remove_ProcessFailed)
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR, ScriptAdded*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(RemoveScriptToExecuteOnDocumentCreated)
    WINDHOVER_UNUSED_SLOT(ExecuteScript)
    WINDHOVER_UNUSED_SLOT(CapturePreview)
    WINDHOVER_UNUSED_SLOT(Reload)
    WINDHOVER_UNUSED_SLOT(PostWebMessageAsJson)
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceived*, EventToken*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(remove_WebMessageReceived)
    // A method of the developer protocol, on the page shown; the parameters as a JSON text.
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR,
                                                                 DevToolsProtocolCalled*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(get_BrowserProcessId)
    WINDHOVER_UNUSED_SLOT(get_CanGoBack)
    WINDHOVER_UNUSED_SLOT(get_CanGoForward)
    WINDHOVER_UNUSED_SLOT(GoBack)
    WINDHOVER_UNUSED_SLOT(GoForward)
    WINDHOVER_UNUSED_SLOT(GetDevToolsProtocolEventReceiver)
    WINDHOVER_UNUSED_SLOT(Stop)
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(NewWindowRequested*, EventToken*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(remove_NewWindowRequested)
    WINDHOVER_UNUSED_SLOT(add_DocumentTitleChanged)
    WINDHOVER_UNUSED_SLOT(remove_DocumentTitleChanged)
    WINDHOVER_UNUSED_SLOT(get_DocumentTitle)
    WINDHOVER_UNUSED_SLOT(AddHostObjectToScript)
    WINDHOVER_UNUSED_SLOT(RemoveHostObjectFromScript)
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(add_ContainsFullScreenElementChanged)
    WINDHOVER_UNUSED_SLOT(remove_ContainsFullScreenElementChanged)
    WINDHOVER_UNUSED_SLOT(get_ContainsFullScreenElement)
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(WebResourceRequested*, EventToken*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(remove_WebResourceRequested)
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR, int) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(RemoveWebResourceRequestedFilter)
    WINDHOVER_UNUSED_SLOT(add_WindowCloseRequested)
    WINDHOVER_UNUSED_SLOT(remove_WindowCloseRequested)
};

// The web view's later additions up to the download event, each extending the one before.
struct WebView2 : WebView {
    WINDHOVER_UNUSED_SLOT(add_WebResourceResponseReceived)
    WINDHOVER_UNUSED_SLOT(remove_WebResourceResponseReceived)
    WINDHOVER_UNUSED_SLOT(NavigateWithWebResourceRequest)
    WINDHOVER_UNUSED_SLOT(add_DOMContentLoaded)
    WINDHOVER_UNUSED_SLOT(remove_DOMContentLoaded)
    WINDHOVER_UNUSED_SLOT(get_CookieManager)
    WINDHOVER_UNUSED_SLOT(get_Environment)
};
struct WebView3 : WebView2 {
    WINDHOVER_UNUSED_SLOT(TrySuspend)
    WINDHOVER_UNUSED_SLOT(Resume)
    WINDHOVER_UNUSED_SLOT(get_IsSuspended)
    WINDHOVER_UNUSED_SLOT(SetVirtualHostNameToFolderMapping)
    WINDHOVER_UNUSED_SLOT(ClearVirtualHostNameToFolderMapping)
};
struct WebView4 : WebView3 {
    static constexpr GUID iid = {
        0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
    WINDHOVER_UNUSED_SLOT(add_FrameCreated)
    WINDHOVER_UNUSED_SLOT(remove_FrameCreated)
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(DownloadStarting*, EventToken*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(remove_DownloadStarting)
};

// How page script may use a shared buffer posted to it.
enum class SharedBufferAccess : int { read_only = 0, read_write = 1 };

// The web view's additions from the fifth to the tenth, then the eleventh's: the context-menu
// event.
struct WebView11 : WebView4 {
    static constexpr GUID iid = {
        0x0be78e56, 0xc193, 0x4051, {0xb9, 0x43, 0x23, 0xb4, 0x60, 0xc0, 0x8b, 0xdb}};
    WINDHOVER_UNUSED_SLOT(add_ClientCertificateRequested)
    WINDHOVER_UNUSED_SLOT(remove_ClientCertificateRequested)
    WINDHOVER_UNUSED_SLOT(OpenTaskManagerWindow)
    WINDHOVER_UNUSED_SLOT(PrintToPdf)
    WINDHOVER_UNUSED_SLOT(add_IsMutedChanged)
    WINDHOVER_UNUSED_SLOT(remove_IsMutedChanged)
    WINDHOVER_UNUSED_SLOT(get_IsMuted)
    WINDHOVER_UNUSED_SLOT(put_IsMuted)
    WINDHOVER_UNUSED_SLOT(add_IsDocumentPlayingAudioChanged)
    WINDHOVER_UNUSED_SLOT(remove_IsDocumentPlayingAudioChanged)
    WINDHOVER_UNUSED_SLOT(get_IsDocumentPlayingAudio)
    WINDHOVER_UNUSED_SLOT(add_IsDefaultDownloadDialogOpenChanged)
    WINDHOVER_UNUSED_SLOT(remove_IsDefaultDownloadDialogOpenChanged)
    WINDHOVER_UNUSED_SLOT(get_IsDefaultDownloadDialogOpen)
    WINDHOVER_UNUSED_SLOT(OpenDefaultDownloadDialog)
    WINDHOVER_UNUSED_SLOT(CloseDefaultDownloadDialog)
    WINDHOVER_UNUSED_SLOT(get_DefaultDownloadDialogCornerAlignment)
    WINDHOVER_UNUSED_SLOT(put_DefaultDownloadDialogCornerAlignment)
    WINDHOVER_UNUSED_SLOT(get_DefaultDownloadDialogMargin)
    WINDHOVER_UNUSED_SLOT(put_DefaultDownloadDialogMargin)
    WINDHOVER_UNUSED_SLOT(add_BasicAuthenticationRequested)
    WINDHOVER_UNUSED_SLOT(remove_BasicAuthenticationRequested)
    WINDHOVER_UNUSED_SLOT(CallDevToolsProtocolMethodForSession)
    virtual HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ContextMenuRequested*, EventToken*) {
        return E_NOTIMPL;
    }
    WINDHOVER_UNUSED_SLOT(remove_ContextMenuRequested)
};

// The web view's additions from the twelfth to the sixteenth, then the seventeenth's one method.
struct WebView17 : WebView11 {
    static constexpr GUID iid = {
        0x702e75d4, 0xfd44, 0x434d, {0x9d, 0x70, 0x1a, 0x68, 0xa6, 0xb1, 0x19, 0x2a}};
    WINDHOVER_UNUSED_SLOT(add_StatusBarTextChanged)
    WINDHOVER_UNUSED_SLOT(remove_StatusBarTextChanged)
    WINDHOVER_UNUSED_SLOT(get_StatusBarText)
    WINDHOVER_UNUSED_SLOT(get_Profile)
    WINDHOVER_UNUSED_SLOT(add_ServerCertificateErrorDetected)
    WINDHOVER_UNUSED_SLOT(remove_ServerCertificateErrorDetected)
    WINDHOVER_UNUSED_SLOT(ClearServerCertificateErrorActions)
    WINDHOVER_UNUSED_SLOT(add_FaviconChanged)
    WINDHOVER_UNUSED_SLOT(remove_FaviconChanged)
    WINDHOVER_UNUSED_SLOT(get_FaviconUri)
    WINDHOVER_UNUSED_SLOT(GetFavicon)
    WINDHOVER_UNUSED_SLOT(Print)
    WINDHOVER_UNUSED_SLOT(ShowPrintUI)
    WINDHOVER_UNUSED_SLOT(PrintToPdfStream)
    // Page script receives it as a "sharedbufferreceived" event of `chrome.webview`, with the
    // additional data (a JSON text) parsed; a text that is not JSON fails the call.
    virtual HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(SharedBuffer*, SharedBufferAccess,
                                                               LPCWSTR) {
        return E_NOTIMPL;
    }
};

// Memory made by the environment and shared with a page's renderer once posted. Closing it ends
// this process's use; the memory goes when the page lets go of its ArrayBuffer too.
struct SharedBuffer : IUnknown {
    static constexpr GUID iid = {
        0xb747a495, 0x0c6f, 0x449e, {0x97, 0xb8, 0x2f, 0x81, 0xe9, 0xd6, 0xab, 0x43}};
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT64*) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE get_Buffer(BYTE**) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(OpenStream)
    WINDHOVER_UNUSED_SLOT(get_FileMappingHandle)
    virtual HRESULT STDMETHODCALLTYPE Close() { return E_NOTIMPL; }
};

// What a context-menu item is: a separator has no name worth keeping on its own, a submenu
// holds items of its own.
enum class ContextMenuItemKind : int {
    command = 0,
    check_box = 1,
    radio = 2,
    separator = 3,
    submenu = 4
};

// One item of the menu the runtime is about to show. Its name is the item's English label in
// lower camel case, whatever the user's language: "back", "saveAs", "openLinkInNewWindow".
struct ContextMenuItem : IUnknown {
    static constexpr GUID iid = {
        0x7aed49e3, 0xa93f, 0x497a, {0x81, 0x1c, 0x74, 0x9c, 0x6b, 0x6b, 0x6c, 0x65}};
    virtual HRESULT STDMETHODCALLTYPE get_Name(LPWSTR*) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_Label)
    WINDHOVER_UNUSED_SLOT(get_CommandId)
    WINDHOVER_UNUSED_SLOT(get_ShortcutKeyDescription)
    WINDHOVER_UNUSED_SLOT(get_Icon)
    virtual HRESULT STDMETHODCALLTYPE get_Kind(ContextMenuItemKind*) { return E_NOTIMPL; }
};

// The items of the menu, in the order shown; what is removed here is not shown.
struct ContextMenuItems : IUnknown {
    static constexpr GUID iid = {
        0xf562a2f5, 0xc415, 0x45cf, {0xb9, 0x09, 0xd4, 0xb7, 0xc1, 0xe2, 0x76, 0xd3}};
    virtual HRESULT STDMETHODCALLTYPE get_Count(UINT32*) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32, ContextMenuItem**) {
        return E_NOTIMPL;
    }
    virtual HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(InsertValueAtIndex)
};

// The runtime shows the items left in the collection once the handler returns, unless the
// handler took the menu over.
struct ContextMenuRequestedArgs : IUnknown {
    static constexpr GUID iid = {
        0xa1d309ee, 0xc03f, 0x11eb, {0x85, 0x29, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
    virtual HRESULT STDMETHODCALLTYPE get_MenuItems(ContextMenuItems**) { return E_NOTIMPL; }
};

// Which press of a key an event reports; the system kinds are keys held with Alt (or F10).
enum class KeyEventKind : int { key_down = 0, key_up = 1, system_key_down = 2, system_key_up = 3 };

struct AcceleratorKeyPressedArgs : IUnknown {
    static constexpr GUID iid = {
        0x9f760f8a, 0xfb79, 0x42be, {0x99, 0x90, 0x7b, 0x56, 0x90, 0x0f, 0xa9, 0xc7}};
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(KeyEventKind*) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT*) { return E_NOTIMPL; }
    // The key message's lParam: repeat count, scan code and flags, as the window would get it.
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT*) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_PhysicalKeyStatus)
    WINDHOVER_UNUSED_SLOT(get_Handled)
    // Handled: the page does not get the key.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL) { return E_NOTIMPL; }
};

struct WebMessageReceivedArgs : IUnknown {
    // The address of the document that posted the message, as the runtime saw it.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_WebMessageAsJson)
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR*) { return E_NOTIMPL; }
};

struct NavigationStartingArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_IsUserInitiated)
    WINDHOVER_UNUSED_SLOT(get_IsRedirected)
    WINDHOVER_UNUSED_SLOT(get_RequestHeaders)
    WINDHOVER_UNUSED_SLOT(get_Cancel)
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) { return E_NOTIMPL; }
};

struct ContentLoadingArgs : IUnknown {};

struct NewWindowRequestedArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(put_NewWindow)
    WINDHOVER_UNUSED_SLOT(get_NewWindow)
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL) { return E_NOTIMPL; }
};

struct WebResourceRequestedArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(WebResourceRequest**) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_Response)
    virtual HRESULT STDMETHODCALLTYPE put_Response(WebResourceResponse*) { return E_NOTIMPL; }
};

struct WebResourceRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(put_Uri)
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR*) { return E_NOTIMPL; }
};

// Only handed back to the runtime: the shell calls nothing on it.
struct WebResourceResponse : IUnknown {};

struct DownloadStartingArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(IUnknown**) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_Cancel)
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_ResultFilePath)
    WINDHOVER_UNUSED_SLOT(put_ResultFilePath)
    WINDHOVER_UNUSED_SLOT(get_Handled)
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL) { return E_NOTIMPL; }
};

// Which process failed. The browser process's end closes the web view for good: only a new one
// shows anything again. When the top frame's renderer exits, the runtime starts a new one on an
// error page of its own; while it hangs, the runtime says so again every few seconds. The ends of
// other processes leave the top frame's document as it is.
enum class ProcessFailedKind : int {
    browser_process_exited = 0,
    render_process_exited = 1,
    render_process_unresponsive = 2,
    frame_render_process_exited = 3,
    utility_process_exited = 4,
    sandbox_helper_process_exited = 5,
    gpu_process_exited = 6,
    ppapi_plugin_process_exited = 7,
    ppapi_broker_process_exited = 8,
    unknown_process_exited = 9,
};

struct ProcessFailedArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind*) {
        return E_NOTIMPL;
    }
};

// Why the process failed, where the runtime says.
enum class ProcessFailedReason : int {
    unexpected = 0,
    unresponsive = 1,
    terminated = 2,
    crashed = 3,
    launch_failed = 4,
    out_of_memory = 5,
    profile_deleted = 6,
};

// The process-failed event's second form: why, and the process's exit code.
struct ProcessFailedArgs2 : ProcessFailedArgs {
    static constexpr GUID iid = {
        0x4dab9422, 0x46fa, 0x4c3e, {0xa5, 0xd2, 0x41, 0xd2, 0x07, 0x1d, 0x36, 0x80}};
    virtual HRESULT STDMETHODCALLTYPE get_Reason(ProcessFailedReason*) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE get_ExitCode(int*) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(get_ProcessDescription)
    WINDHOVER_UNUSED_SLOT(get_FrameInfosForFailedProcess)
};

#undef WINDHOVER_UNUSED_SLOT

// Which runtime the client library belongs to: one installed on the system (kept up to date by
// its updater), or a fixed version the application ships in a folder of its own.
enum class RuntimeKind : int { installed = 0, fixed_version = 1 };

// The runtime's environment factory, exported by its client library: creates the environment
// for `user_data` and calls `completed` with it on the calling thread's message loop.
using CreateEnvironment = HRESULT(STDMETHODCALLTYPE*)(bool check_running_instance, RuntimeKind kind,
                                                      LPCWSTR user_data, IUnknown* options,
                                                      EnvironmentCreated* completed);
inline constexpr char environment_factory[] = "CreateWebViewEnvironmentWithOptionsInternal";

}  // namespace windhover::win32::webview
