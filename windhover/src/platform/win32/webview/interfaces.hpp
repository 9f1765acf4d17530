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

// A completion or event handler: the runtime calls Invoke with the result or the sender and
// its arguments. Every handler interface has this one method after IUnknown's.
template <class First, class Second>
struct Handler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) = 0;
};

using EnvironmentCreated = Handler<HRESULT, Environment*>;
using ControllerCreated = Handler<HRESULT, Controller*>;
using ScriptAdded = Handler<HRESULT, LPCWSTR>;
using WebMessageReceived = Handler<WebView*, WebMessageReceivedArgs*>;
using NavigationStarting = Handler<WebView*, NavigationStartingArgs*>;
using ContentLoading = Handler<WebView*, ContentLoadingArgs*>;
using NewWindowRequested = Handler<WebView*, NewWindowRequestedArgs*>;
using WebResourceRequested = Handler<WebView*, WebResourceRequestedArgs*>;
using DownloadStarting = Handler<WebView*, DownloadStartingArgs*>;
using ProcessFailed = Handler<WebView*, ProcessFailedArgs*>;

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
};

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
    WINDHOVER_UNUSED_SLOT(MoveFocus)
    WINDHOVER_UNUSED_SLOT(add_MoveFocusRequested)
    WINDHOVER_UNUSED_SLOT(remove_MoveFocusRequested)
    WINDHOVER_UNUSED_SLOT(add_GotFocus)
    WINDHOVER_UNUSED_SLOT(remove_GotFocus)
    WINDHOVER_UNUSED_SLOT(add_LostFocus)
    WINDHOVER_UNUSED_SLOT(remove_LostFocus)
    WINDHOVER_UNUSED_SLOT(add_AcceleratorKeyPressed)
    WINDHOVER_UNUSED_SLOT(remove_AcceleratorKeyPressed)
    WINDHOVER_UNUSED_SLOT(get_ParentWindow)
    WINDHOVER_UNUSED_SLOT(put_ParentWindow)
    WINDHOVER_UNUSED_SLOT(NotifyParentWindowPositionChanged)
    virtual HRESULT STDMETHODCALLTYPE Close() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView**) { return E_NOTIMPL; }
};

struct WebView : IUnknown {
    static constexpr GUID iid = {
        0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
    WINDHOVER_UNUSED_SLOT(get_Settings)
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) { return E_NOTIMPL; }
    WINDHOVER_UNUSED_SLOT(NavigateToString)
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
    WINDHOVER_UNUSED_SLOT(CallDevToolsProtocolMethod)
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
    WINDHOVER_UNUSED_SLOT(OpenDevToolsWindow)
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

struct ProcessFailedArgs : IUnknown {};

#undef WINDHOVER_UNUSED_SLOT

// The runtime's environment factory, exported by its client library: creates the environment
// for `user_data` and calls `completed` with it on the calling thread's message loop.
using CreateEnvironment = HRESULT(STDMETHODCALLTYPE*)(bool check_running_instance, int runtime_type,
                                                      LPCWSTR user_data, IUnknown* options,
                                                      EnvironmentCreated* completed);
inline constexpr char environment_factory[] = "CreateWebViewEnvironmentWithOptionsInternal";

}  // namespace windhover::win32::webview
