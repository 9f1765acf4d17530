#include "platform/win32/webview/web_host.hpp"

#include <objbase.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/devtools_rule.hpp"
#include "platform/win32/system/wide_text.hpp"
#include "platform/win32/webview/context_menu.hpp"
#include "platform/win32/webview/editing_keys.hpp"
#include "platform/win32/webview/environment.hpp"
#include "platform/win32/webview/messages.hpp"
#include "platform/win32/webview/page_script.hpp"
#include "platform/win32/webview/response_stream.hpp"

namespace windhover::win32::webview {
namespace {

std::string source_of(WebView& view) {
    LPWSTR source = nullptr;
    if (FAILED(view.get_Source(&source))) return {};
    return narrow(take_string(source));
}

// The path of an address of the app's own content: "/index.html", without query or fragment.
std::string asset_path(std::string_view address) {
    std::string_view path = address.substr(own_origin.size());
    path = path.substr(0, path.find_first_of("?#"));
    return path.empty() ? "/" : std::string(path);
}

// What a process failure means for the page, by the failed process's kind: the top frame's
// renderer dead or hung takes the page with it, the browser process the whole web view; other
// processes come back by themselves and leave the page as it is.
enum class Loss { none, renderer, web_view };

Loss loss_of(ProcessFailedKind kind) {
    switch (kind) {
        case ProcessFailedKind::browser_process_exited:
            return Loss::web_view;
        case ProcessFailedKind::render_process_exited:
        case ProcessFailedKind::render_process_unresponsive:
            return Loss::renderer;
        default:
            return Loss::none;
    }
}

// Why the process failed, in the words the page's console gets; the runtime's older forms say
// only which process it was.
std::string failure_reason(ProcessFailedArgs& args, ProcessFailedKind kind) {
    std::string what = kind == ProcessFailedKind::render_process_unresponsive
                           ? "it stopped responding"
                           : "it exited";
    const auto detailed = Com<ProcessFailedArgs>::share(&args).as<ProcessFailedArgs2>();
    auto reason = ProcessFailedReason::unexpected;
    if (!detailed || FAILED(detailed->get_Reason(&reason))) return what;
    constexpr std::pair<ProcessFailedReason, const char*> reasons[] = {
        {ProcessFailedReason::unresponsive, "it stopped responding"},
        {ProcessFailedReason::terminated, "it was terminated"},
        {ProcessFailedReason::crashed, "it crashed"},
        {ProcessFailedReason::launch_failed, "it could not be started"},
        {ProcessFailedReason::out_of_memory, "it ran out of memory"},
        {ProcessFailedReason::profile_deleted, "its profile folder was deleted"},
    };
    for (const auto& [known, text] : reasons)
        if (known == reason) what = text;
    int code = 0;
    if (reason != ProcessFailedReason::unresponsive && SUCCEEDED(detailed->get_ExitCode(&code)))
        what += ", exit code " + std::to_string(code);
    return what;
}

}  // namespace

WebHost::WebHost(Environment& environment, HWND window, HostSetup setup)
    : environment_(Com<Environment>::share(&environment)),
      window_(window),
      setup_(std::move(setup)),
      session_(*setup_.events, *setup_.numbers, setup_.label, std::string(own_origin)),
      hang_(RendererHang::default_limit, setup_.now) {}

std::expected<std::unique_ptr<WebHost>, std::string> WebHost::create(Environment& environment,
                                                                     HWND window, HostSetup setup) {
    std::unique_ptr<WebHost> host(new WebHost(environment, window, std::move(setup)));
    auto outcome = std::make_shared<Creation<Controller>>();
    auto completed = creation_handler<ControllerCreated>(outcome);
    const HRESULT started = environment.CreateCoreWebView2Controller(window, completed.get());
    if (FAILED(started)) return std::unexpected("cannot make the web view: " + error_text(started));
    if (!pump_until([&] { return outcome->done; }, start_timeout_ms))
        return std::unexpected(std::string("the web view was not made in time"));
    if (FAILED(outcome->result) || !outcome->made)
        return std::unexpected("cannot make the web view: " + error_text(outcome->result));
    if (auto attached = host->attach(std::move(outcome->made)); !attached)
        return std::unexpected(attached.error());
    return host;
}

std::expected<void, std::string> WebHost::attach(Com<Controller> controller) {
    controller_ = std::move(controller);
    if (FAILED(controller_->get_CoreWebView2(view_.put())) || !view_)
        return std::unexpected(std::string("the web view has no page to show"));
    view_ = view_.as<WebView>();
    if (!view_) return std::unexpected(std::string("the web view has no page to show"));
    shared_view_ = view_.as<WebView17>();
    if (auto applied = apply_settings(); !applied) return applied;
    fit();
    show(true);
    if (auto watching = watch(); !watching) return watching;

    const std::wstring filter = widen(std::string(own_origin) + "/*");
    if (const HRESULT result =
            view_->AddWebResourceRequestedFilter(filter.c_str(), resource_context_all);
        FAILED(result))
        return std::unexpected("cannot serve the app's content: " + error_text(result));

    // The script must be in place before the first document is made.
    auto script_added = std::make_shared<std::pair<bool, HRESULT>>(false, E_PENDING);
    const HRESULT adding = view_->AddScriptToExecuteOnDocumentCreated(
        widen(page_script(own_origin, setup_.startup_script)).c_str(),
        handler<ScriptAdded>([script_added](HRESULT result, LPCWSTR) {
            *script_added = {true, result};
            return S_OK;
        }).get());
    if (FAILED(adding) || !pump_until([&] { return script_added->first; }, start_timeout_ms) ||
        FAILED(script_added->second))
        return std::unexpected("cannot give the web view its start-up script: " +
                               error_text(FAILED(adding) ? adding : script_added->second));

    const std::wstring address = widen(setup_.url);
    if (const HRESULT result = view_->Navigate(address.c_str()); FAILED(result))
        return std::unexpected("cannot show " + setup_.url + ": " + error_text(result));
    return {};
}

// The runtime's events. Each handler reaches the host through `self_`, so an event after the
// host has gone finds nothing.
std::expected<void, std::string> WebHost::watch() {
    const auto self = self_;
    EventToken token;
    const auto refuse_unless_navigable = [self](WebView*, NavigationStartingArgs* args) {
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        const std::string address = narrow(take_string(uri));
        if (*self && !(*self)->navigable(address)) args->put_Cancel(TRUE);
        return S_OK;
    };
    const std::array<HRESULT, 7> added = {
        view_->add_NavigationStarting(handler<NavigationStarting>(refuse_unless_navigable).get(),
                                      &token),
        view_->add_FrameNavigationStarting(
            handler<NavigationStarting>(refuse_unless_navigable).get(), &token),
        view_->add_NewWindowRequested(
            handler<NewWindowRequested>([self](WebView*, NewWindowRequestedArgs* args) {
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                const std::string address = narrow(take_string(uri));
                // Handled without a window given: nothing opens.
                if (*self && !((*self)->setup_.policy->new_windows && (*self)->navigable(address)))
                    args->put_Handled(TRUE);
                return S_OK;
            }).get(),
            &token),
        // A new document, before any of its script runs (a reload too; a same-document change
        // is none): the page the view showed has gone.
        view_->add_ContentLoading(handler<ContentLoading>([self](WebView*, ContentLoadingArgs*) {
                                      if (*self)
                                          (*self)->session_.committed(
                                              source_of(*(*self)->view_.get()));
                                      return S_OK;
                                  }).get(),
                                  &token),
        view_->add_ProcessFailed(handler<ProcessFailed>([self](WebView*, ProcessFailedArgs* args) {
                                     if (*self) (*self)->process_failed(*args);
                                     return S_OK;
                                 }).get(),
                                 &token),
        view_->add_WebMessageReceived(
            handler<WebMessageReceived>([self](WebView*, WebMessageReceivedArgs* args) {
                if (*self) (*self)->message_received(*args);
                return S_OK;
            }).get(),
            &token),
        view_->add_WebResourceRequested(
            handler<WebResourceRequested>([self](WebView*, WebResourceRequestedArgs* args) {
                if (*self) (*self)->resource_requested(*args);
                return S_OK;
            }).get(),
            &token),
    };
    for (const HRESULT result : added)
        if (FAILED(result))
            return std::unexpected("cannot watch the web view: " + error_text(result));
    if (const HRESULT result = controller_->add_AcceleratorKeyPressed(
            handler<AcceleratorKeyPressed>([self](Controller*, AcceleratorKeyPressedArgs* args) {
                if (*self) (*self)->key_pressed(*args);
                return S_OK;
            }).get(),
            &token);
        FAILED(result))
        return std::unexpected("cannot watch the web view's keys: " + error_text(result));
    // A runtime without the event shows no default menu at all (see apply_settings).
    if (const auto menus = view_.as<WebView11>()) {
        const HRESULT watched = menus->add_ContextMenuRequested(
            handler<ContextMenuRequested>([](WebView*, ContextMenuRequestedArgs* args) {
                Com<ContextMenuItems> items;
                if (SUCCEEDED(args->get_MenuItems(items.put())) && items)
                    trim_context_menu(*items.get());
                return S_OK;
            }).get(),
            &token);
        if (FAILED(watched))
            return std::unexpected("cannot watch the web view's context menus: " +
                                   error_text(watched));
    }

    if (setup_.policy->downloads) return {};
    const auto later = view_.as<WebView4>();
    if (!later)
        return std::unexpected(std::string(
            "the installed WebView2 runtime is too old to refuse downloads; update it"));
    const HRESULT watched = later->add_DownloadStarting(
        handler<DownloadStarting>([self](WebView*, DownloadStartingArgs* args) {
            args->put_Cancel(TRUE);
            if (*self)
                (*self)->post(
                    console_message("Download refused: this application does not download files."));
            return S_OK;
        }).get(),
        &token);
    if (FAILED(watched))
        return std::unexpected("cannot watch the web view's downloads: " + error_text(watched));
    return {};
}

WebHost::~WebHost() {
    close();
}

void WebHost::close() {
    *self_ = nullptr;
    session_.end();
    if (const auto controller = std::exchange(controller_, Com<Controller>())) controller->Close();
}

void WebHost::fit() {
    if (!controller_) return;
    RECT bounds{};
    GetClientRect(window_, &bounds);
    controller_->put_Bounds(bounds);
}

void WebHost::moved() {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebHost::show(bool visible) {
    if (!controller_ || visible == visible_) return;
    visible_ = visible;
    controller_->put_IsVisible(visible ? TRUE : FALSE);
}

void WebHost::focus() {
    if (controller_) controller_->MoveFocus(MoveFocusReason::programmatic);
}

bool WebHost::navigable(std::string_view address) const {
    if (session_.own_content(address)) return true;
    // The plain page of a stopped view, which the shell itself shows there.
    if (restarts_.stopped() && (address == "about:blank" || address.starts_with("data:text/html")))
        return true;
    for (const auto prefix : setup_.policy->navigable)
        if (address.starts_with(prefix)) return true;
    return false;
}

void WebHost::process_failed(ProcessFailedArgs& args) {
    // A runtime that does not say which process failed is taken at its worst for the page.
    auto kind = ProcessFailedKind::render_process_exited;
    args.get_ProcessFailedKind(&kind);
    switch (loss_of(kind)) {
        case Loss::none:
            return;
        case Loss::renderer:
            // A hang is reported again and again while it lasts; it costs the page only once it
            // has lasted too long.
            if (kind == ProcessFailedKind::render_process_unresponsive && !hang_.reported()) return;
            return renderer_died(failure_reason(args, kind));
        case Loss::web_view:
            session_.end();
            if (setup_.lost) setup_.lost(failure_reason(args, kind));
            return;
    }
}

// The page's renderer is gone (or hung past use): so is the page, with everything it held. The
// view loads the app's page again in place of the runtime's error page, unless its renderers
// keep dying; then it shows the shell's plain page that says the page stopped working.
void WebHost::renderer_died(const std::string& reason) {
    session_.end();
    switch (restarts_.died()) {
        case RendererVerdict::reload:
            reload_note_ = reload_note(reason);
            view_->Navigate(widen(setup_.url).c_str());
            break;
        case RendererVerdict::stop:
            reload_note_.reset();
            view_->NavigateToString(widen(std::string(stopped_page_html)).c_str());
            break;
        case RendererVerdict::none:
            break;
    }
}

void WebHost::key_pressed(AcceleratorKeyPressedArgs& args) const {
    if (!setup_.shortcut) return;
    auto kind = KeyEventKind::key_up;
    UINT key = 0;
    INT flags = 0;
    if (FAILED(args.get_KeyEventKind(&kind)) || FAILED(args.get_VirtualKey(&key)) ||
        FAILED(args.get_KeyEventLParam(&flags)))
        return;
    if (kind != KeyEventKind::key_down && kind != KeyEventKind::system_key_down) return;
    // The message the window would have had, had it held the keyboard focus itself.
    MSG message{};
    message.hwnd = window_;
    message.message = kind == KeyEventKind::key_down ? WM_KEYDOWN : WM_SYSKEYDOWN;
    message.wParam = key;
    message.lParam = flags;
    if (setup_.shortcut(message)) args.put_Handled(TRUE);
}

std::expected<void, std::string> WebHost::edit(PredefinedItem item) {
    const auto events = editing_key_events(item);
    if (!events) return std::unexpected(std::string("not an editing command"));
    for (const auto& parameters : *events) {
        const HRESULT result = view_->CallDevToolsProtocolMethod(
            key_event_method, widen(parameters).c_str(),
            handler<DevToolsProtocolCalled>([](HRESULT, LPCWSTR) { return S_OK; }).get());
        if (FAILED(result)) return std::unexpected("cannot edit the page: " + error_text(result));
    }
    return {};
}

void WebHost::message_received(WebMessageReceivedArgs& args) {
    // Only the top frame's documents reach this handler; it must be the one shown now.
    LPWSTR raw_source = nullptr;
    args.get_Source(&raw_source);
    const std::string source = narrow(take_string(raw_source));
    // The address the top frame shows now: a same-document change (a fragment, the history
    // API) moves it without a new load, and cannot leave the origin.
    if (source.empty() || source != source_of(*view_.get())) return;
    LPWSTR raw_text = nullptr;
    if (FAILED(args.TryGetWebMessageAsString(&raw_text))) return;
    const std::string text = narrow(take_string(raw_text));
    hang_.answered();

    auto parsed = parse_page_message(text);
    if (!parsed) {
        if (parsed.error().id != 0)
            answer(parsed.error().id, bridge::Answer{.kind = bridge::Answer::Kind::error,
                                                     .text = parsed.error().reason,
                                                     .bytes = {},
                                                     .claim = {}});
        return;
    }
    if (auto* page = std::get_if<PageMessage>(&*parsed)) {
        if (session_.announce(std::move(page->key)) != no_page && reload_note_)
            post(console_message(*std::exchange(reload_note_, std::nullopt)));
        return;
    }

    auto& call = std::get<CallMessage>(*parsed);
    const auto id = call.id;
    const auto self = self_;
    const PageId page = session_.page();
    session_.call(page, source, std::move(call.key), std::move(call.command), std::move(call.args),
                  std::move(call.body), [self, id, page](bridge::Answer answer) {
                      // An answer for a page that has gone has no one to go to.
                      if (*self && (*self)->session_.page() == page) (*self)->answer(id, answer);
                  });
}

void WebHost::answer(std::uint64_t id, const bridge::Answer& answer) {
    Com<SharedBuffer> shared;
    if (answer.kind == bridge::Answer::Kind::bytes && shared_view_ && setup_.answers)
        shared = setup_.answers->share(answer.bytes);
    // The page may write into the buffer as into any ArrayBuffer of its own: read-only memory
    // would end its renderer at the first write. Closed right after posting, the memory is no
    // longer this process's, so nothing here reads what the page writes.
    const bool sent = shared && SUCCEEDED(shared_view_->PostSharedBufferToScript(
                                    shared.get(), SharedBufferAccess::read_write,
                                    widen(shared_bytes_data(id)).c_str()));
    if (!sent) post(answer_message(id, answer));
    if (shared) shared->Close();
}

bool WebHost::call_back(PageId page, std::uint64_t callback, const std::string& payload) {
    if (page == no_page || page != session_.page()) return false;
    post(callback_message(callback, payload));
    return true;
}

// Set before the first navigation, so the first document already runs under them.
std::expected<void, std::string> WebHost::apply_settings() {
    Com<Settings> settings;
    if (FAILED(view_->get_Settings(settings.put())) || !settings)
        return std::unexpected(std::string("cannot read the web view's settings"));
    settings = settings.as<Settings>();
    if (!settings) return std::unexpected(std::string("cannot read the web view's settings"));
    for (const HRESULT result :
         {settings->put_IsScriptEnabled(setup_.script ? TRUE : FALSE),
          settings->put_AreDevToolsEnabled(setup_.devtools ? TRUE : FALSE),
          settings->put_IsZoomControlEnabled(setup_.zoom_keys ? TRUE : FALSE),
          // Where the runtime cannot say which items its menu holds, none of them is offered:
          // its Back and Reload would drop what the user typed.
          settings->put_AreDefaultContextMenusEnabled(view_.as<WebView11>() ? TRUE : FALSE)})
        if (FAILED(result))
            return std::unexpected("cannot set up the web view: " + error_text(result));
    if (setup_.background) {
        const auto colours = controller_.as<Controller2>();
        if (!colours)
            return std::unexpected(std::string(
                "the installed WebView2 runtime is too old to show a background colour"));
        if (const HRESULT result = colours->put_DefaultBackgroundColor(*setup_.background);
            FAILED(result))
            return std::unexpected("cannot give the web view its background colour: " +
                                   error_text(result));
    }
    return {};
}

std::expected<bool, std::string> WebHost::toggle_devtools() {
    if (!setup_.devtools) return std::unexpected(std::string(devtools_not_carried));
    if (const HRESULT opened = view_->OpenDevToolsWindow(); FAILED(opened))
        return std::unexpected("cannot open the developer tools: " + error_text(opened));
    return true;
}

void WebHost::post(const std::string& message) const {
    const std::wstring text = widen(message);
    view_->PostWebMessageAsString(text.c_str());
}

void WebHost::resource_requested(WebResourceRequestedArgs& args) {
    Com<WebResourceRequest> request;
    if (FAILED(args.get_Request(request.put())) || !request) return;
    LPWSTR raw_uri = nullptr, raw_method = nullptr;
    request->get_Uri(&raw_uri);
    request->get_Method(&raw_method);
    const std::string address = narrow(take_string(raw_uri));
    const std::string method = narrow(take_string(raw_method));
    if (!session_.own_content(address)) return;  // the runtime fetches it as usual

    const std::string path = asset_path(address);
    std::optional<Bytes> asset;
    if (method == "GET") asset = setup_.asset(path);
    int status = 404;
    const wchar_t* reason = L"Not Found";
    std::string headers = "Content-Type: text/plain";
    Bytes body{'n', 'o', 't', ' ', 'f', 'o', 'u', 'n', 'd'};
    if (asset) {
        status = 200;
        reason = L"OK";
        headers = "Content-Type: " + std::string(media_type_of(*setup_.policy, path));
        for (const auto& [name, value] : setup_.policy->headers)
            headers += "\r\n" + std::string(name) + ": " + std::string(value);
        body = std::move(*asset);
    }
    const auto stream = response_stream(std::move(body));
    Com<WebResourceResponse> response;
    const std::wstring wide_headers = widen(headers);
    if (!stream || FAILED(environment_->CreateWebResourceResponse(
                       stream.get(), status, reason, wide_headers.c_str(), response.put())))
        return;
    args.put_Response(response.get());
}

}  // namespace windhover::win32::webview
