// A stand-in for the web-view runtime's client library, for tests only: it implements the
// interfaces the shell declares (platform/win32/webview/interfaces.hpp) with no browser behind
// them, and asks of the shell's objects what the runtime is documented or reported to ask:
// every handler is asked for its own interface before it is kept or called, and one that does
// not answer is refused; the runtime's objects answer only on the thread that made the
// environment; interfaces newer than the version it plays are not there. Completions come
// later on the thread's message loop, as the runtime's do; the page's side is played by the
// test through the driver. As the runtime does, it makes a window of its own in the parent with
// the controller, which takes the keyboard focus when asked and which Close needs still there;
// it reads a response's body later, on a thread of its own; it reports a hung renderer again
// and again until the renderer answers; and its library says when it may be unloaded. Its start
// can be made to fail (TEST_WEBVIEW_FAILED_STARTS), as the runtime's may while it is updated.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "content_window.hpp"
#include "driver.hpp"
#include "journal.hpp"
#include "platform/win32/webview/com.hpp"
#include "platform/win32/webview/interfaces.hpp"

namespace {

using namespace windhover::win32::webview;
using test_webview::journal;

// What a closed shared buffer answers.
constexpr HRESULT closed_object = static_cast<HRESULT>(0x80000013L);  // RO_E_CLOSED

// The runtime version played, and the one each interface came with.
using Version = std::array<unsigned, 4>;
Version played{120, 0, 2210, 91};
std::wstring played_text = L"120.0.2210.91";

struct Introduced {
    const GUID* iid;
    Version since;
};
const Introduced introduced[] = {
    {&ProcessFailedArgs2::iid, {99, 0, 1150, 38}}, {&WebView4::iid, {92, 0, 902, 49}},
    {&WebView11::iid, {95, 0, 1020, 44}},          {&Environment12::iid, {111, 0, 1661, 34}},
    {&WebView17::iid, {111, 0, 1661, 34}},
};

bool offered(REFIID iid) {
    for (const auto& [interface_id, since] : introduced)
        if (iid == *interface_id) return played >= since;
    return true;
}

void play_version() {
    played = {120, 0, 2210, 91};
    played_text = L"120.0.2210.91";
    wchar_t text[64];
    if (!GetEnvironmentVariableW(L"TEST_WEBVIEW_VERSION", text, 64)) return;
    Version version{};
    if (swscanf(text, L"%u.%u.%u.%u", &version[0], &version[1], &version[2], &version[3]) != 4)
        return;
    played = version;
    played_text = text;
}

// The thread the environment was made on: the runtime's objects are used on it only.
DWORD ui_thread = 0;
bool off_thread() {
    return GetCurrentThreadId() != ui_thread;
}

// The stand-in's objects still alive: the library can be unloaded only when there are none.
std::atomic<long> live_objects = 0;

template <class Interface>
class Object : public Interface {
  public:
    Object() { ++live_objects; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { --live_objects; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || (answers(iid) && offered(iid))) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

  protected:
    virtual bool answers(REFIID) { return false; }

  private:
    std::atomic<ULONG> references_ = 1;
};

template <class T, class... Args>
Com<T> make(Args&&... args) {
    return Com<T>::adopt(new T(std::forward<Args>(args)...));
}

// The runtime keeps and calls a handler only as the interface it asks it for.
template <class H>
Com<H> asked(H* handler) {
    Com<H> typed;
    if (!handler || FAILED(handler->QueryInterface(H::iid, reinterpret_cast<void**>(typed.put()))))
        return {};
    return typed;
}

LPWSTR copy(const std::wstring& text) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    wcscpy(out, text.c_str());
    return out;
}

// Work for the thread's message loop, as the runtime's completions are.
constexpr UINT run_later = WM_APP + 7;
LRESULT CALLBACK later_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != run_later) return DefWindowProcW(window, message, wparam, lparam);
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    (*task)();
    return 0;
}
void later(std::function<void()> task) {
    static HWND window = [] {
        WNDCLASSW description{};
        description.lpfnWndProc = later_procedure;
        description.lpszClassName = L"TestWebViewLater";
        RegisterClassW(&description);
        return CreateWindowW(L"TestWebViewLater", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             nullptr, nullptr);
    }();
    PostMessageW(window, run_later, 0,
                 reinterpret_cast<LPARAM>(new std::function<void()>(std::move(task))));
}

template <class Handlers, class... Args>
void fire(const Handlers& handlers, Args... args) {
    for (const auto& handler : Handlers(handlers)) handler->Invoke(args...);
}

template <class H>
HRESULT add(std::vector<Com<H>>& to, H* handler, EventToken* token) {
    if (off_thread()) return RPC_E_WRONG_THREAD;
    auto typed = asked(handler);
    if (!typed) return E_NOINTERFACE;
    to.push_back(std::move(typed));
    token->value = static_cast<std::int64_t>(to.size());
    return S_OK;
}

std::atomic<long> made_buffers = 0, open_buffers = 0;

// Shared memory as the runtime makes it: a section of the paging file, mapped here and, once
// posted, in the page's renderer too.
class SharedBufferObject final : public Object<SharedBuffer> {
  public:
    static Com<SharedBufferObject> make(UINT64 size, HRESULT& result) {
        const HANDLE mapping =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                               static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), nullptr);
        if (!mapping) {
            result = HRESULT_FROM_WIN32(GetLastError());
            return {};
        }
        void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size);
        if (!view) {
            result = HRESULT_FROM_WIN32(GetLastError());
            CloseHandle(mapping);
            return {};
        }
        result = S_OK;
        ++made_buffers;
        ++open_buffers;
        return Com<SharedBufferObject>::adopt(new SharedBufferObject(mapping, view, size));
    }
    ~SharedBufferObject() override { Close(); }

    HRESULT STDMETHODCALLTYPE get_Size(UINT64* size) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        if (!view_) return closed_object;
        *size = size_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Buffer(BYTE** buffer) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        if (!view_) return closed_object;
        *buffer = static_cast<BYTE*>(view_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        if (!view_) return closed_object;
        UnmapViewOfFile(view_);
        CloseHandle(mapping_);
        view_ = nullptr;
        --open_buffers;
        return S_OK;
    }

    [[nodiscard]] bool closed() const { return view_ == nullptr; }
    [[nodiscard]] HANDLE mapping() const { return mapping_; }
    [[nodiscard]] UINT64 size() const { return size_; }

  protected:
    bool answers(REFIID iid) override { return iid == SharedBuffer::iid; }

  private:
    SharedBufferObject(HANDLE mapping, void* view, UINT64 size)
        : mapping_(mapping), view_(view), size_(size) {}
    HANDLE mapping_;
    void* view_;
    UINT64 size_;
};

// A shared buffer as the page's renderer holds it: its own mapping of the memory, which lives
// on after the shell closed its side.
struct PageBuffer {
    HANDLE mapping = nullptr;
    void* view = nullptr;
    UINT64 size = 0;
    std::string data;
    bool writable = false;
};

class NavigationArgs final : public Object<NavigationStartingArgs> {
  public:
    explicit NavigationArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = copy(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancel_ = cancel;
        return S_OK;
    }
    std::wstring uri_;
    BOOL cancel_ = FALSE;
};

class LoadingArgs final : public Object<ContentLoadingArgs> {};

// The page's context menu as the runtime builds it: its default items for where the user
// clicked, each named by its English label in lower camel case, which the handlers may take out
// before the rest is shown.
class MenuItem final : public Object<ContextMenuItem> {
  public:
    explicit MenuItem(std::wstring name) : name_(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override {
        *name = copy(name_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Kind(ContextMenuItemKind* kind) override {
        *kind = kind_of(name_);
        return S_OK;
    }
    static ContextMenuItemKind kind_of(const std::wstring& name) {
        if (name == L"separator") return ContextMenuItemKind::separator;
        if (name == L"spellCheck" || name == L"writingDirection")
            return ContextMenuItemKind::submenu;
        return ContextMenuItemKind::command;
    }
    std::wstring name_;

  protected:
    bool answers(REFIID iid) override { return iid == ContextMenuItem::iid; }
};

class MenuItems final : public Object<ContextMenuItems> {
  public:
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
        *count = static_cast<UINT32>(items_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 at, ContextMenuItem** item) override {
        if (at >= items_.size()) return E_INVALIDARG;
        *item = items_[at].get();
        (*item)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 at) override {
        if (at >= items_.size()) return E_INVALIDARG;
        items_.erase(items_.begin() + at);
        return S_OK;
    }
    std::vector<Com<MenuItem>> items_;

  protected:
    bool answers(REFIID iid) override { return iid == ContextMenuItems::iid; }
};

class MenuArgs final : public Object<ContextMenuRequestedArgs> {
  public:
    HRESULT STDMETHODCALLTYPE get_MenuItems(ContextMenuItems** items) override {
        *items = items_.get();
        items_->AddRef();
        return S_OK;
    }
    Com<MenuItems> items_ = make<MenuItems>();

  protected:
    bool answers(REFIID iid) override { return iid == ContextMenuRequestedArgs::iid; }
};

// The runtime's default items where the user right-clicks: the page itself, a text field, a
// link, an image. Inspecting is offered only while the developer tools are allowed.
const std::map<std::wstring, std::vector<std::wstring>> default_menus = {
    {L"page",
     {L"back", L"forward", L"reload", L"separator", L"saveAs", L"print", L"separator",
      L"createQrCode", L"separator", L"inspectElement"}},
    {L"editable",
     {L"emoji", L"separator", L"undo", L"redo", L"separator", L"cut", L"copy", L"paste",
      L"pasteAndMatchStyle", L"selectAll", L"separator", L"spellCheck", L"writingDirection",
      L"separator", L"inspectElement"}},
    {L"link",
     {L"openLinkInNewWindow", L"separator", L"saveLinkAs", L"copyLinkLocation", L"separator",
      L"inspectElement"}},
    {L"image",
     {L"saveImageAs", L"copyImage", L"copyImageLocation", L"separator", L"createQrCode",
      L"separator", L"inspectElement"}},
};

// The event's arguments, in their second form where the version played has it: the kind, the
// reason and the exit code.
class FailureArgs final : public Object<ProcessFailedArgs2> {
  public:
    FailureArgs(ProcessFailedKind kind, ProcessFailedReason reason, int exit_code)
        : kind_(kind), reason_(reason), exit_code_(exit_code) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) override {
        *kind = kind_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Reason(ProcessFailedReason* reason) override {
        *reason = reason_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ExitCode(int* code) override {
        *code = exit_code_;
        return S_OK;
    }

  protected:
    bool answers(REFIID iid) override { return iid == ProcessFailedArgs2::iid; }

  private:
    ProcessFailedKind kind_;
    ProcessFailedReason reason_;
    int exit_code_;
};

class KeyArgs final : public Object<AcceleratorKeyPressedArgs> {
  public:
    KeyArgs(KeyEventKind kind, UINT key, INT flags) : kind_(kind), key_(key), flags_(flags) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(KeyEventKind* kind) override {
        *kind = kind_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
        *key = key_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* flags) override {
        *flags = flags_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled;
        return S_OK;
    }
    KeyEventKind kind_;
    UINT key_;
    INT flags_;
    BOOL handled_ = FALSE;

  protected:
    bool answers(REFIID iid) override { return iid == AcceleratorKeyPressedArgs::iid; }
};

class MessageArgs final : public Object<WebMessageReceivedArgs> {
  public:
    MessageArgs(std::wstring source, std::wstring text)
        : source_(std::move(source)), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        *source = copy(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
        *text = copy(text_);
        return S_OK;
    }
    std::wstring source_, text_;
};

class WindowArgs final : public Object<NewWindowRequestedArgs> {
  public:
    explicit WindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = copy(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled;
        return S_OK;
    }
    std::wstring uri_;
    BOOL handled_ = FALSE;
};

class DownloadArgs final : public Object<DownloadStartingArgs> {
  public:
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancel_ = cancel;
        return S_OK;
    }
    BOOL cancel_ = FALSE;
};

class Request final : public Object<WebResourceRequest> {
  public:
    Request(std::wstring uri, std::wstring method)
        : uri_(std::move(uri)), method_(std::move(method)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = copy(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
        *method = copy(method_);
        return S_OK;
    }
    std::wstring uri_, method_;
};

class ResponseObject final : public Object<WebResourceResponse> {
  public:
    test_webview::Response response;
    Com<IStream> content;  // read when the runtime gets to it, after the handler has returned
};

// The whole of a response's body, read as the runtime reads it on a thread of its own: its size
// first, from its start, in chunks.
void read_body(IStream& stream, test_webview::Response& response) {
    STATSTG about{};
    if (FAILED(stream.Stat(&about, STATFLAG_NONAME))) return;
    response.stated_size = about.cbSize.QuadPart;
    LARGE_INTEGER start{};
    if (FAILED(stream.Seek(start, STREAM_SEEK_SET, nullptr))) return;
    char chunk[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream.Read(chunk, sizeof chunk, &read)) && read > 0)
        response.body.append(chunk, read);
}

class ResourceArgs final : public Object<WebResourceRequestedArgs> {
  public:
    explicit ResourceArgs(Com<Request> request) : request_(std::move(request)) {}
    HRESULT STDMETHODCALLTYPE get_Request(WebResourceRequest** request) override {
        *request = request_.get();
        request_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(WebResourceResponse* response) override {
        response_ = Com<WebResourceResponse>::share(response);
        return S_OK;
    }
    Com<Request> request_;
    Com<WebResourceResponse> response_;
};

// Every setting starts as the runtime's own default: on.
class SettingsObject final : public Object<Settings> {
  public:
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL on) override {
        recorded.script = on;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) override {
        recorded.devtools = on;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) override {
        recorded.zoom = on;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL on) override {
        recorded.context_menus = on;
        return S_OK;
    }
    test_webview::Driver::Settings recorded;

  protected:
    bool answers(REFIID iid) override { return iid == Settings::iid; }
};

class View final : public Object<WebView17> {
  public:
    HRESULT STDMETHODCALLTYPE get_Settings(Settings** out) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        *out = settings_.get();
        settings_->AddRef();
        return S_OK;
    }
    Com<SettingsObject> settings_ = make<SettingsObject>();
    ~View() override {
        for (auto& buffer : page_buffers_) {
            UnmapViewOfFile(buffer.view);
            CloseHandle(buffer.mapping);
        }
    }

    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        *source = copy(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        navigated_ = uri;
        const std::wstring address = uri;
        later([this, keep = Com<View>::share(this), address] { navigate(address, false); });
        return S_OK;
    }
    // The document is the HTML given, at "about:blank".
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        if (!html) return E_INVALIDARG;
        shown_html_ = html;
        later([this, keep = Com<View>::share(this)] { navigate(L"about:blank", false); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(NavigationStarting* handler,
                                                     EventToken* token) override {
        return add(navigation_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(NavigationStarting* handler,
                                                          EventToken* token) override {
        return add(frame_navigation_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ContentLoading* handler,
                                                 EventToken* token) override {
        return add(loading_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ProcessFailed* handler,
                                                EventToken* token) override {
        return add(failed_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
                                                                  ScriptAdded* done) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        auto typed = asked(done);
        if (!typed) return E_NOINTERFACE;
        scripts_.emplace_back(script);
        later([done = std::move(typed)] { done->Invoke(S_OK, L"1"); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        posted_.emplace_back(text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceived* handler,
                                                     EventToken* token) override {
        return add(messages_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(NewWindowRequested* handler,
                                                     EventToken* token) override {
        return add(new_windows_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        // The runtime opens nothing while the settings keep the developer tools off.
        if (!settings_->recorded.devtools) return S_OK;
        ++devtools_opened_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(WebResourceRequested* handler,
                                                       EventToken* token) override {
        return add(resources_, handler, token);
    }
    // The protocol's answer comes later, as the runtime's does; the stand-in has no page to run
    // the method on, so it records it and answers an empty result.
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR parameters,
                                                         DevToolsProtocolCalled* done) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        if (!method || !parameters) return E_INVALIDARG;
        auto typed = asked(done);
        if (!typed) return E_NOINTERFACE;
        protocol_calls_.emplace_back(method, parameters);
        later([done = std::move(typed)] { done->Invoke(S_OK, L"{}"); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR filter, int) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        filters_.emplace_back(filter);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(DownloadStarting* handler,
                                                   EventToken* token) override {
        return add(downloads_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ContextMenuRequested* handler,
                                                       EventToken* token) override {
        return add(context_menus_, handler, token);
    }
    // The names of the items shown for a right-click on `target`, separators as "-"; nothing is
    // shown while the settings keep the default menus off.
    std::vector<std::wstring> context_menu(const std::wstring& target) {
        if (!settings_->recorded.context_menus) return {};
        auto args = make<MenuArgs>();
        for (const auto& name : default_menus.at(target))
            if (name != L"inspectElement" || settings_->recorded.devtools)
                args->items_->items_.push_back(make<MenuItem>(name));
        fire(context_menus_, static_cast<WebView*>(this), args.get());
        std::vector<std::wstring> shown;
        for (const auto& item : args->items_->items_)
            shown.push_back(item->name_ == L"separator" ? L"-" : item->name_);
        return shown;
    }
    // Documented: the additional data must be JSON, a closed buffer cannot be posted.
    HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(SharedBuffer* buffer,
                                                       SharedBufferAccess access,
                                                       LPCWSTR data) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        if (!buffer) return E_INVALIDARG;
        auto* shared = static_cast<SharedBufferObject*>(buffer);
        if (shared->closed()) return closed_object;
        if (access != SharedBufferAccess::read_only && access != SharedBufferAccess::read_write)
            return E_INVALIDARG;
        std::string text;
        for (const wchar_t* at = data; at && *at; ++at) text += static_cast<char>(*at);
        if (!text.empty() && !nlohmann::json::accept(text)) return E_INVALIDARG;
        const bool writable = access == SharedBufferAccess::read_write;
        PageBuffer page{.mapping = nullptr,
                        .view = nullptr,
                        .size = shared->size(),
                        .data = text,
                        .writable = writable};
        const HANDLE process = GetCurrentProcess();
        if (!DuplicateHandle(process, shared->mapping(), process, &page.mapping, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
            return HRESULT_FROM_WIN32(GetLastError());
        page.view =
            MapViewOfFile(page.mapping, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, page.size);
        if (!page.view) {
            CloseHandle(page.mapping);
            return HRESULT_FROM_WIN32(GetLastError());
        }
        page_buffers_.push_back(page);
        return S_OK;
    }

    bool navigate(const std::wstring& address, bool subframe) {
        auto args = make<NavigationArgs>(address);
        fire(subframe ? frame_navigation_ : navigation_, this, args.get());
        if (args->cancel_) return false;
        if (!subframe) {
            source_ = address;
            auto loading = make<LoadingArgs>();
            fire(loading_, this, loading.get());
            if (std::exchange(first_load_, false) && on_first_load) on_first_load();
            if (on_document) on_document();
        }
        return true;
    }

    std::vector<test_webview::SharedBytes> take_shared() {
        std::vector<test_webview::SharedBytes> taken;
        for (auto& buffer : page_buffers_) {
            const auto* bytes = static_cast<const char*>(buffer.view);
            taken.push_back(
                {buffer.data, std::string(bytes, bytes + buffer.size), buffer.writable});
            UnmapViewOfFile(buffer.view);
            CloseHandle(buffer.mapping);
        }
        page_buffers_.clear();
        return taken;
    }

    bool first_load_ = true;
    std::function<void()> on_first_load;
    std::function<void()> on_document;  // a new document in the top frame, in a live renderer

    std::wstring source_, navigated_, shown_html_;
    std::vector<std::wstring> scripts_, posted_, filters_;
    std::vector<PageBuffer> page_buffers_;
    std::vector<std::pair<std::wstring, std::wstring>> protocol_calls_;
    int devtools_opened_ = 0;
    std::vector<Com<NavigationStarting>> navigation_, frame_navigation_;
    std::vector<Com<ContentLoading>> loading_;
    std::vector<Com<ProcessFailed>> failed_;
    std::vector<Com<WebMessageReceived>> messages_;
    std::vector<Com<NewWindowRequested>> new_windows_;
    std::vector<Com<WebResourceRequested>> resources_;
    std::vector<Com<DownloadStarting>> downloads_;
    std::vector<Com<ContextMenuRequested>> context_menus_;

  protected:
    bool answers(REFIID iid) override {
        return iid == WebView::iid || iid == WebView4::iid || iid == WebView11::iid ||
               iid == WebView17::iid;
    }
};

class ControllerObject final : public Object<Controller2> {
  public:
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color colour) override {
        background_ = static_cast<unsigned>(colour.a) << 24 |
                      static_cast<unsigned>(colour.r) << 16 | static_cast<unsigned>(colour.g) << 8 |
                      colour.b;
        return S_OK;
    }
    std::optional<unsigned> background_;
    // The runtime's window in the parent is made with the controller.
    explicit ControllerObject(HWND parent) : parent_(parent), view_(make<View>()) {
        content_events_ = {
            .offer = [this](UINT message, WPARAM key,
                            LPARAM flags) { return offer_key(message, key, flags); },
            .typed = [this](wchar_t c) { typed_ += c; },
            .context_menu = [this] { menus_.push_back(view_->context_menu(menu_target_)); }};
        content_ = test_webview::make_content_window(parent, &content_events_);
    }
    ~ControllerObject() override {
        if (!IsWindow(content_)) return;
        SetWindowLongPtrW(content_, GWLP_USERDATA, 0);
        DestroyWindow(content_);
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        if (closed_) return closed_object;
        visible_ = visible;
        visibility_.push_back(visible != FALSE);
        ShowWindow(content_, visible ? SW_SHOWNA : SW_HIDE);
        journal("visible", visible ? "1" : "0");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        if (closed_) return closed_object;
        bounds_ = bounds;
        SetWindowPos(content_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                     bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return S_OK;
    }
    // The runtime's window takes the keyboard focus, from where the page gets it.
    HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        if (closed_) return closed_object;
        if (reason != MoveFocusReason::programmatic && reason != MoveFocusReason::next &&
            reason != MoveFocusReason::previous)
            return E_INVALIDARG;
        ++focus_moves_;
        SetFocus(content_);
        journal("focus", reason == MoveFocusReason::programmatic ? "programmatic" : "tabbed");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        if (closed_) return closed_object;
        ++position_changes_;
        journal("position-changed", "");
        return S_OK;
    }
    // Destroys the runtime's window, which a parent's destruction has taken with it already
    // when the controller is closed too late: that is the state the runtime refuses.
    HRESULT STDMETHODCALLTYPE Close() override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        if (closed_) return S_OK;
        if (!IsWindow(content_)) {
            close_failed_ = true;
            journal("closed", "failed, its window was gone");
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        closed_ = true;
        SetWindowLongPtrW(content_, GWLP_USERDATA, 0);
        DestroyWindow(content_);
        journal("closed", "with its window");
        return S_OK;
    }
    // A key in the runtime's window, as the accelerator event reports it.
    bool offer_key(UINT message, WPARAM key, LPARAM flags) {
        constexpr std::pair<UINT, KeyEventKind> kinds[] = {
            {WM_KEYDOWN, KeyEventKind::key_down},
            {WM_KEYUP, KeyEventKind::key_up},
            {WM_SYSKEYDOWN, KeyEventKind::system_key_down},
            {WM_SYSKEYUP, KeyEventKind::system_key_up},
        };
        auto kind = KeyEventKind::key_down;
        for (const auto& [known, as] : kinds)
            if (known == message) kind = as;
        auto args = make<KeyArgs>(kind, static_cast<UINT>(key), static_cast<INT>(flags));
        fire(keys_, static_cast<Controller*>(this), args.get());
        return args->handled_ != FALSE;
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(AcceleratorKeyPressed* handler,
                                                        EventToken* token) override {
        return add(keys_, handler, token);
    }
    std::vector<Com<AcceleratorKeyPressed>> keys_;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** view) override {
        *view = view_.get();
        view_->AddRef();
        return S_OK;
    }
    HWND parent_;
    Com<View> view_;
    RECT bounds_{};
    BOOL visible_ = FALSE;
    bool closed_ = false;
    bool close_failed_ = false;
    test_webview::ContentEvents content_events_;
    HWND content_ = nullptr;
    int focus_moves_ = 0, position_changes_ = 0;
    std::vector<bool> visibility_;
    std::wstring typed_;
    // Where the user's next right-click lands (the stand-in has no page to hit), and the menus
    // shown so far.
    std::wstring menu_target_ = L"page";
    std::vector<std::vector<std::wstring>> menus_;

  protected:
    bool answers(REFIID iid) override { return iid == Controller::iid || iid == Controller2::iid; }
};

class EnvironmentObject final : public Object<Environment12> {
  public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent,
                                                           ControllerCreated* done) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status,
                                                        LPCWSTR reason, LPCWSTR headers,
                                                        WebResourceResponse** out) override {
        auto response = make<ResponseObject>();
        response->response.status = status;
        response->response.reason = reason;
        response->response.headers = headers;
        if (!content) return E_INVALIDARG;
        response->content = Com<IStream>::share(content);
        *out = response.get();
        response->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
        *version = copy(played_text);
        return S_OK;
    }
    // Documented to take less than 2 GiB; a section of no size the system refuses itself.
    HRESULT STDMETHODCALLTYPE CreateSharedBuffer(UINT64 size, SharedBuffer** out) override {
        if (off_thread()) return RPC_E_WRONG_THREAD;
        if (size >= (UINT64{2} << 30)) return E_INVALIDARG;
        HRESULT result = S_OK;
        auto buffer = SharedBufferObject::make(size, result);
        if (!buffer) return result;
        *out = buffer.get();
        buffer->AddRef();
        return S_OK;
    }

  protected:
    bool answers(REFIID iid) override {
        return iid == Environment::iid || iid == Environment12::iid;
    }
};

void session_report_unresponsive();

struct Session final : test_webview::Driver {
    std::wstring data_folder;
    int kind = -1;
    Com<ControllerObject> controller;

    View* view() { return controller ? controller->view_.get() : nullptr; }
    bool ready() override { return view() != nullptr; }
    std::wstring user_data() override { return data_folder; }
    int runtime_kind() override { return kind; }
    std::vector<std::wstring> scripts() override { return view()->scripts_; }
    std::vector<std::wstring> filters() override { return view()->filters_; }
    HWND parent() override { return controller->parent_; }
    RECT bounds() override { return controller->bounds_; }
    bool visible() override { return controller->visible_; }
    bool closed() override { return controller->closed_; }
    bool close_failed() override { return controller->close_failed_; }
    HWND content() override { return controller->content_; }
    int focus_moves() override { return controller->focus_moves_; }
    int position_changes() override { return controller->position_changes_; }
    std::vector<bool> visibility() override { return controller->visibility_; }
    std::wstring typed() override { return controller->typed_; }

    // The runtime reports a hung renderer at once and then every `every_ms` until it answers
    // again, or until a new document replaces the hung one.
    void hang(UINT every_ms) override {
        answer();
        report_unresponsive();
        view()->on_document = [this] { answer(); };
        hang_timer = SetTimer(nullptr, 0, every_ms,
                              [](HWND, UINT, UINT_PTR, DWORD) { session_report_unresponsive(); });
    }
    void answer() override {
        if (hang_timer) KillTimer(nullptr, std::exchange(hang_timer, 0));
    }
    int unresponsive_reports() override { return reports; }
    void report_unresponsive() {
        ++reports;
        fail(2, 1, 0);
    }
    UINT_PTR hang_timer = 0;
    int reports = 0;
    bool navigate(const std::wstring& address, bool subframe) override {
        return view()->navigate(address, subframe);
    }
    void post(const std::wstring& source, const std::wstring& text) override {
        auto args = make<MessageArgs>(source, text);
        fire(view()->messages_, static_cast<WebView*>(view()), args.get());
    }
    std::vector<std::wstring> take_posted() override { return std::move(view()->posted_); }
    std::vector<test_webview::SharedBytes> take_shared() override { return view()->take_shared(); }
    long shared_buffers_made() override { return made_buffers; }
    long shared_buffers_open() override { return open_buffers; }
    bool request(const std::wstring& address, const std::wstring& method,
                 test_webview::Response& response) override {
        auto args = make<ResourceArgs>(make<Request>(address, method));
        fire(view()->resources_, static_cast<WebView*>(view()), args.get());
        if (!args->response_) return false;
        // The runtime keeps the response, not the request's arguments, and reads the body later
        // on a thread of its own, once the handler has long returned.
        const auto kept =
            Com<ResponseObject>::share(static_cast<ResponseObject*>(args->response_.get()));
        args = {};
        response = kept->response;
        std::thread reader([stream = kept->content, &response] {
            Sleep(200);
            read_body(*stream.get(), response);
        });
        reader.join();
        return true;
    }
    bool download(const std::wstring&) override {
        auto args = make<DownloadArgs>();
        fire(view()->downloads_, static_cast<WebView*>(view()), args.get());
        return args->cancel_;
    }
    void change_address(const std::wstring& address) override { view()->source_ = address; }
    void fail(int kind, int reason, int exit_code) override {
        auto args = make<FailureArgs>(static_cast<ProcessFailedKind>(kind),
                                      static_cast<ProcessFailedReason>(reason), exit_code);
        fire(view()->failed_, static_cast<WebView*>(view()), args.get());
    }
    std::wstring shown_html() override { return view()->shown_html_; }
    std::wstring navigated() override { return view()->navigated_; }
    int devtools_opened() override { return view()->devtools_opened_; }
    // The runtime raises the event for the key's press and its release, with the keyboard's
    // state as the window's thread sees it, so the modifiers held are there to be read.
    bool press_key(UINT key, bool ctrl, bool alt) override {
        BYTE before[256]{};
        GetKeyboardState(before);
        BYTE held[256];
        std::copy(std::begin(before), std::end(before), std::begin(held));
        held[VK_CONTROL] = ctrl ? 0x80 : 0;
        held[VK_MENU] = alt ? 0x80 : 0;
        SetKeyboardState(held);
        const INT scan = static_cast<INT>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
        const INT context = alt ? 1 << 29 : 0;
        auto press = make<KeyArgs>(alt ? KeyEventKind::system_key_down : KeyEventKind::key_down,
                                   key, 1 | scan | context);
        fire(controller->keys_, static_cast<Controller*>(controller.get()), press.get());
        auto release = make<KeyArgs>(alt ? KeyEventKind::system_key_up : KeyEventKind::key_up, key,
                                     1 | scan | context | static_cast<INT>(0xC0000000u));
        fire(controller->keys_, static_cast<Controller*>(controller.get()), release.get());
        SetKeyboardState(before);
        return press->handled_ != FALSE;
    }
    std::vector<std::pair<std::wstring, std::wstring>> take_protocol_calls() override {
        return std::move(view()->protocol_calls_);
    }
    Settings settings() override { return view()->settings_->recorded; }
    std::vector<std::wstring> right_click(const std::wstring& target) override {
        return view()->context_menu(target);
    }
    std::optional<unsigned> background() override { return controller->background_; }
    bool new_window(const std::wstring& address) override {
        auto args = make<WindowArgs>(address);
        fire(view()->new_windows_, static_cast<WebView*>(view()), args.get());
        return args->handled_;
    }
};

Session session;

void session_report_unresponsive() {
    session.report_unresponsive();
}

// For the real executable, which no test can drive from inside: when TEST_WEBVIEW_LOG names a
// file, the stand-in plays one page session by itself once the first load has committed, writes
// what the shell did as lines "name: value" there, and closes the window. When TEST_WEBVIEW_CALLS
// names a file of calls too, it then posts those as the page's script would, one at a time,
// each once the one before is answered, and writes each answer as a line "call: {...}".
class Autopilot {
  public:
    static void start_if_asked(HWND window) {
        wchar_t log[MAX_PATH];
        if (!GetEnvironmentVariableW(L"TEST_WEBVIEW_LOG", log, MAX_PATH)) return;
        later([window] { Autopilot(window).run(); });
    }

  private:
    explicit Autopilot(HWND window) : window_(window) {}
    // One line each: line breaks in a value become spaces. Written at once: a call may end the
    // process before the session does.
    void write(const char* name, std::wstring value) {
        for (auto& c : value)
            if (c == L'\n' || c == L'\r') c = L' ';
        write_utf8(name, utf8(value));
    }
    static void write_utf8(const char* name, const std::string& value) { journal(name, value); }
    static std::string utf8(const std::wstring& text) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            size, nullptr, nullptr);
        return out;
    }
    static std::wstring wide(const std::string& text) {
        const int size =
            MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring out(static_cast<std::size_t>(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            size);
        return out;
    }
    // The page's side waits by running the thread's loop, as a modal loop does; like one, it
    // leaves the loop's end to the app's own loop and stops playing, so the app ends as its
    // quit asked and not by the window's close that ends a finished session.
    static void pump() {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (!quitting_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quitting_ = true;
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    static inline bool quitting_ = false;
    void run() {
        auto& view = *session.view();
        const std::wstring page = view.source_;
        write("source", page);
        for (const auto& script : view.scripts_) write("script", script);
        test_webview::Response response;
        if (session.request(page, L"GET", response)) {
            write("status", std::to_wstring(response.status));
            write("headers", response.headers.substr(0, response.headers.find(L"\r\n")));
        }
        session.post(page, L"{\"kind\":\"page\",\"key\":\"" + key_ + L"\"}");
        const std::wstring call = L"\",\"cmd\":\"plugin:app|name\",\"args\":\"{}\",\"body\":null}";
        session.post(page, L"{\"kind\":\"call\",\"id\":1,\"key\":\"" + key_ + call);
        session.post(page,
                     L"{\"kind\":\"call\",\"id\":2,\"key\":\"" + std::wstring(64, L'c') + call);
        // Answers may come later on the loop.
        std::vector<std::wstring> answers;
        for (int round = 0; round < 500 && answers.size() < 2 && !quitting_; ++round) {
            for (auto& message : session.take_posted()) answers.push_back(std::move(message));
            pump();
        }
        for (const auto& answer : answers) write("answer", answer);
        write("blocked", session.navigate(L"file:///C:/windows/win.ini", false) ? L"no" : L"yes");
        write("download-cancelled",
              session.download(L"https://example.com/a.zip") ? L"yes" : L"no");
        play_calls(page);
        // A page that asked the app to end is ended by it, not by the window's close.
        for (const auto deadline = GetTickCount64() + 60'000;
             asked_to_end_ && !quitting_ && GetTickCount64() < deadline;)
            pump();
        wchar_t hosting[32] = L"";
        if (GetEnvironmentVariableW(L"TEST_WEBVIEW_HOSTING", hosting, 32) && !quitting_)
            return hosting == std::wstring_view(L"right-click") ? play_right_clicks()
                                                                : play_hosting(hosting);
        if (!quitting_) PostMessageW(window_, WM_CLOSE, 0, 0);
    }

    // Until `done`, a minute at most, or the app's end.
    template <class Done>
    static void wait_for(Done done) {
        for (const auto deadline = GetTickCount64() + 60'000;
             !done() && !quitting_ && GetTickCount64() < deadline;)
            pump();
    }
    static void press(std::initializer_list<WORD> keys) {
        std::vector<INPUT> strokes;
        for (const WORD key : keys) {
            INPUT stroke{};
            stroke.type = INPUT_KEYBOARD;
            stroke.ki.wVk = key;
            strokes.push_back(stroke);
        }
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
            INPUT stroke{};
            stroke.type = INPUT_KEYBOARD;
            stroke.ki.wVk = *key;
            stroke.ki.dwFlags = KEYEVENTF_KEYUP;
            strokes.push_back(stroke);
        }
        SendInput(static_cast<UINT>(strokes.size()), strokes.data(), sizeof(INPUT));
    }

    // TEST_WEBVIEW_HOSTING names how the user closes the window ("close-button" or "alt-f4")
    // after playing the rest of their part with it: another window comes to the front and the
    // app's again, they type, move the window, minimise it and bring it back. Each step waits
    // for what the one before did to the window.
    void play_hosting(const std::wstring& closing) {
        const auto& controller = *session.controller.get();
        write_utf8("focus-after-show", std::to_string(controller.focus_moves_));
        const auto page_has_focus = [&] {
            return GetForegroundWindow() == window_ && GetFocus() == controller.content_;
        };
        wait_for(page_has_focus);
        const HWND other =
            CreateWindowExW(0, L"STATIC", L"another app", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            200, 100, nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(other);
        wait_for([&] { return GetForegroundWindow() == other; });
        // The other window goes, so the display cannot hand the focus back to it later.
        const int moves = controller.focus_moves_;
        DestroyWindow(other);
        SetForegroundWindow(window_);
        wait_for(page_has_focus);
        write_utf8("focus-after-activation", std::to_string(controller.focus_moves_ - moves));
        write_utf8("focus-on-page", page_has_focus() ? "yes" : "no");

        press({'K'});
        wait_for([&] { return !controller.typed_.empty(); });
        write("typed", controller.typed_);

        const int changes = controller.position_changes_;
        RECT place{};
        GetWindowRect(window_, &place);
        SetWindowPos(window_, nullptr, place.left + 40, place.top + 30, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        wait_for([&] { return controller.position_changes_ > changes; });
        write_utf8("position-changes", std::to_string(controller.position_changes_ - changes));

        const auto shown = controller.visibility_.size();
        ShowWindow(window_, SW_MINIMIZE);
        wait_for([&] { return IsIconic(window_) != FALSE; });
        ShowWindow(window_, SW_RESTORE);
        wait_for([&] { return !IsIconic(window_); });
        std::string visibility;
        for (auto at = shown; at < controller.visibility_.size(); ++at)
            visibility += controller.visibility_[at] ? "1" : "0";
        write_utf8("visibility", visibility);

        if (closing != L"alt-f4") {
            // What the close button does.
            PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
        SetForegroundWindow(window_);
        wait_for(page_has_focus);
        press({VK_MENU, VK_F4});
    }

    // TEST_WEBVIEW_HOSTING "right-click": the user right-clicks the page, the script box, a link
    // and an image in turn; each menu shown is written as "menu-<where>: <item names>", then the
    // window is closed with its close button.
    void play_right_clicks() {
        auto& controller = *session.controller.get();
        for (const auto& [target, items] : default_menus) {
            controller.menu_target_ = target;
            const auto shown = controller.menus_.size();
            const LPARAM middle =
                MAKELPARAM(controller.bounds_.right / 2, controller.bounds_.bottom / 2);
            PostMessageW(controller.content_, WM_RBUTTONDOWN, MK_RBUTTON, middle);
            PostMessageW(controller.content_, WM_RBUTTONUP, 0, middle);
            wait_for([&] { return controller.menus_.size() > shown; });
            std::wstring names;
            if (controller.menus_.size() > shown)
                for (const auto& name : controller.menus_.back())
                    names += (names.empty() ? L"" : L" ") + name;
            write(("menu-" + utf8(target)).c_str(), names);
        }
        PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    // A call's arguments name earlier answers as {"$ref": "label"} or {"$ref": "label.field"}:
    // what the page's script would have kept from them.
    nlohmann::json resolved(const nlohmann::json& value) const {
        if (value.is_object() && value.size() == 1 && value.contains("$ref") &&
            value["$ref"].is_string()) {
            const std::string ref = value["$ref"];
            const auto dot = ref.find('.');
            const auto kept = kept_.find(ref.substr(0, dot));
            if (kept == kept_.end()) return nullptr;
            return dot == std::string::npos
                       ? kept->second
                       : kept->second.value(ref.substr(dot + 1), nlohmann::json());
        }
        if (!value.is_structured()) return value;
        nlohmann::json out = value;
        for (auto& item : out) item = resolved(item);
        return out;
    }

    // The answer to call `id`, as the page's script sees it: a value, an error, or bytes (in a
    // message or in a shared buffer); null when none came in a minute.
    nlohmann::json answer_to(std::uint64_t id) {
        const auto deadline = GetTickCount64() + 60'000;
        while (GetTickCount64() < deadline && !quitting_) {
            for (const auto& shared : session.take_shared()) {
                const auto data = nlohmann::json::parse(shared.data, nullptr, false);
                if (data.value("kind", "") == "bytes" && data.value("id", 0ull) == id)
                    return {{"kind", "bytes"}, {"length", shared.bytes.size()}};
            }
            for (const auto& posted : session.take_posted()) {
                auto message = nlohmann::json::parse(utf8(posted), nullptr, false);
                const std::string kind = message.value("kind", "");
                if (kind == "callback" || kind == "console" || message.value("id", 0ull) != id)
                    continue;
                if (kind == "bytes") {
                    const std::string base64 = message.value("base64", "");
                    const auto padding = std::count(base64.begin(), base64.end(), '=');
                    return {{"kind", "bytes"},
                            {"length", base64.size() / 4 * 3 - static_cast<std::size_t>(padding)}};
                }
                message.erase("id");
                return message;
            }
            pump();
        }
        return nullptr;
    }

    void play_calls(const std::wstring& page) {
        wchar_t path[MAX_PATH];
        if (!GetEnvironmentVariableW(L"TEST_WEBVIEW_CALLS", path, MAX_PATH)) return;
        FILE* file = _wfopen(path, L"rb");
        if (!file) {
            write("calls", L"cannot be read");
            return;
        }
        std::string text;
        char buffer[4096];
        for (std::size_t read; (read = fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, read);
        fclose(file);
        page_ = page;
        int devtools = session.devtools_opened();
        for (std::size_t start = 0, end; start < text.size() && !quitting_; start = end + 1) {
            end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const auto line =
                nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
            if (!line.is_object()) continue;
            const std::string args = resolved(line.value("args", nlohmann::json::object())).dump();
            // A call that opens a dialog or a menu waits for the user: one plays that part, or
            // the page goes on meanwhile with the call the line names "while_open".
            const std::string key = line.value("dismiss", "");
            const bool dismiss = !key.empty();
            if (dismiss) start_dismissing(key == "enter" ? VK_RETURN : VK_ESCAPE);
            if (line.contains("while_open")) start_posting_while_open(line["while_open"]);
            const auto id = post_call(line);
            auto answer = answer_to(id);
            stop_posting_while_open();
            // A pop-up menu comes up after its call is answered, and stays until dismissed.
            for (const auto deadline = GetTickCount64() + 60'000;
                 dismiss && (!dismissed_window_ || popup_menu()) && !quitting_ &&
                 GetTickCount64() < deadline;)
                pump();
            if (dismiss) stop_dismissing();
            if (line.contains("label") && answer.value("kind", "") == "value")
                kept_[line["label"].get<std::string>()] = answer["value"];
            write_utf8(
                "call",
                nlohmann::json{{"cmd", line.value("cmd", "")}, {"args", args}, {"answer", answer}}
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            if (session.devtools_opened() != devtools) {
                devtools = session.devtools_opened();
                write_utf8("devtools-opened", std::to_string(devtools));
            }
        }
    }

    // The call a line names, posted as the page's script would: its id.
    std::uint64_t post_call(const nlohmann::json& line) {
        const auto body = line.find("body");
        nlohmann::json message = {
            {"kind", "call"},
            {"key", utf8(key_)},
            {"id", ++id_},
            {"cmd", line.value("cmd", "")},
            {"args", resolved(line.value("args", nlohmann::json::object())).dump()},
            {"body", body == line.end() ? nlohmann::json() : *body}};
        write_utf8("posting", line.value("cmd", ""));
        asked_to_end_ = line.value("cmd", "") == "plugin:process|exit";
        session.post(page_, wide(message.dump()));
        return id_;
    }

    // While a call waits on its dialog, the page's script goes on: once the dialog's window is
    // up, it posts another call. A thread timer, since the loop running then is the dialog's.
    static inline Autopilot* posting_ = nullptr;
    void start_posting_while_open(nlohmann::json call) {
        posting_ = this;
        while_open_ = std::move(call);
        posting_timer_ = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
            if (posting_) posting_->post_once_the_dialog_is_up();
        });
    }
    void stop_posting_while_open() {
        if (!posting_) return;
        KillTimer(nullptr, posting_timer_);
        posting_ = nullptr;
    }
    void post_once_the_dialog_is_up() {
        const HWND open = dialog();
        if (!open) return;
        stop_posting_while_open();
        wchar_t title[256] = L"";
        GetWindowTextW(open, title, 256);
        write("open", L"dialog " + std::wstring(title));
        post_call(while_open_);
    }

    // While a call waits on a dialog or a pop-up menu, the user presses the key the call names
    // (Escape unless "enter"): a thread timer, since the loop running then is the dialog's or the
    // menu's own, looks for either and presses until it is gone.
    static inline Autopilot* dismissing_ = nullptr;
    void start_dismissing(WORD key) {
        dismissing_ = this;
        dismiss_key_ = key;
        dismissed_window_ = nullptr;
        timer_ = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
            if (dismissing_) dismissing_->press_escape_on_what_waits();
        });
    }
    void stop_dismissing() {
        KillTimer(nullptr, timer_);
        dismissing_ = nullptr;
    }
    // A pop-up menu, or a dialog of this process: both are windows of the system's own classes.
    static HWND popup_menu() {
        const HWND popup = FindWindowW(L"#32768", nullptr);
        return popup && IsWindowVisible(popup) ? popup : nullptr;
    }
    static HWND dialog() {
        HWND found = nullptr;
        EnumWindows(
            [](HWND window, LPARAM out) {
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                wchar_t name[16] = L"";
                GetClassNameW(window, name, 16);
                if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
                    wcscmp(name, L"#32770") != 0)
                    return TRUE;
                *reinterpret_cast<HWND*>(out) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    void press_escape_on_what_waits() {
        const HWND menu = popup_menu();
        const HWND waiting = menu ? menu : dialog();
        if (!waiting) return;
        if (waiting != dismissed_window_) {
            dismissed_window_ = waiting;
            wchar_t title[256] = L"";
            GetWindowTextW(waiting, title, 256);
            write("dismissed", menu ? std::wstring(L"menu") : L"dialog " + std::wstring(title));
        }
        // Keys go to the window in front; a dialog may not have come to the front by itself.
        if (!menu) SetForegroundWindow(waiting);
        if (!menu && GetForegroundWindow() != waiting) return;
        INPUT strokes[2]{};
        for (auto& stroke : strokes) {
            stroke.type = INPUT_KEYBOARD;
            stroke.ki.wVk = dismiss_key_;
        }
        strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, strokes, sizeof(INPUT));
    }

    HWND window_;
    std::wstring page_;
    std::uint64_t id_ = 2;
    nlohmann::json while_open_;
    UINT_PTR posting_timer_ = 0;
    UINT_PTR timer_ = 0;
    HWND dismissed_window_ = nullptr;
    bool asked_to_end_ = false;
    WORD dismiss_key_ = VK_ESCAPE;
    const std::wstring key_ = std::wstring(64, L'b');
    std::map<std::string, nlohmann::json> kept_;
};

HRESULT EnvironmentObject::CreateCoreWebView2Controller(HWND parent, ControllerCreated* done) {
    if (off_thread()) return RPC_E_WRONG_THREAD;
    if (!IsWindow(parent)) return E_INVALIDARG;
    auto typed = asked(done);
    if (!typed) return E_NOINTERFACE;
    later([parent, done = std::move(typed)] {
        session.controller = make<ControllerObject>(parent);
        session.view()->on_first_load = [parent] { Autopilot::start_if_asked(parent); };
        done->Invoke(S_OK, session.controller.get());
    });
    return S_OK;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool, RuntimeKind kind, LPCWSTR user_data,
                                                IUnknown*, EnvironmentCreated* done) {
    auto typed = asked(done);
    if (!typed) return E_NOINTERFACE;
    play_version();
    ui_thread = GetCurrentThreadId();
    session.data_folder = user_data ? user_data : L"";
    session.kind = static_cast<int>(kind);
    // TEST_WEBVIEW_FAILED_STARTS: how many starts fail first, as one does while the runtime is
    // being updated or an ending instance still holds the data folder.
    static int starts = 0;
    wchar_t failing[16] = L"";
    GetEnvironmentVariableW(L"TEST_WEBVIEW_FAILED_STARTS", failing, 16);
    if (++starts <= _wtoi(failing)) {
        journal("environment", "failed");
        later([done = std::move(typed)] { done->Invoke(E_FAIL, nullptr); });
        return S_OK;
    }
    later([done = std::move(typed)] {
        auto environment = make<EnvironmentObject>();
        done->Invoke(S_OK, environment.get());
    });
    return S_OK;
}

// The library goes only once nothing it made is still held.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    return live_objects == 0 ? S_OK : S_FALSE;
}

extern "C" __declspec(dllexport) test_webview::Driver* test_webview_driver() {
    return &session;
}
