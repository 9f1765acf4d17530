#pragma once
// What a test asks of the stand-in web-view runtime: it plays the page's and the user's part
// (navigations, messages posted by the page's script, resource requests, downloads) against the
// shell's real Windows runtime, and reports what the shell did to the web view. The runtime
// exports one function, `test_webview_driver`, that hands this out.
//
// The stand-in plays the runtime version TEST_WEBVIEW_VERSION names (a recent one when unset):
// it reports that version and offers only the interfaces that version had.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_webview {

struct Response {
    int status = 0;
    std::wstring reason;
    std::wstring headers;  // "Name: value" lines joined by CR LF
    std::string body;      // read from the stream later, on another thread, as the runtime does
    std::uint64_t stated_size = 0;  // what the stream said its size was
};

// A shared buffer the shell posted to page script, as the page's renderer sees it.
struct SharedBytes {
    std::string data;  // the additional data's JSON text
    std::string bytes;
    bool writable = false;  // the page's access
};

class Driver {
  public:
    // The web view the shell made last; false when it made none yet.
    virtual bool ready() = 0;
    [[nodiscard]] virtual std::wstring user_data() = 0;
    [[nodiscard]] virtual int runtime_kind() = 0;  // as the shell passed it to the factory
    [[nodiscard]] virtual std::vector<std::wstring> scripts() = 0;
    [[nodiscard]] virtual std::vector<std::wstring> filters() = 0;
    [[nodiscard]] virtual HWND parent() = 0;  // the window the web view was made in
    [[nodiscard]] virtual RECT bounds() = 0;
    [[nodiscard]] virtual bool visible() = 0;
    [[nodiscard]] virtual bool closed() = 0;
    // The shell closed the web view after the runtime's window in its own was gone, which the
    // runtime refuses.
    [[nodiscard]] virtual bool close_failed() = 0;
    // The runtime's window in the parent, where the page is drawn and gets the keyboard.
    [[nodiscard]] virtual HWND content() = 0;
    // How often the shell moved the keyboard focus into the web view, and told it that its
    // window moved; what it set the web view's visibility to, in order; the text typed into the
    // page.
    [[nodiscard]] virtual int focus_moves() = 0;
    [[nodiscard]] virtual int position_changes() = 0;
    [[nodiscard]] virtual std::vector<bool> visibility() = 0;
    [[nodiscard]] virtual std::wstring typed() = 0;
    // The top frame's renderer stops answering: reported at once, and again every `every_ms`
    // until `answer` (or a new document) ends the hang; how many reports were made so far.
    virtual void hang(UINT every_ms) = 0;
    virtual void answer() = 0;
    [[nodiscard]] virtual int unresponsive_reports() = 0;

    // A navigation of the top frame (or a subframe): true when the shell let it go on. A top
    // frame's navigation that goes on commits at once: the web view shows `address`.
    virtual bool navigate(const std::wstring& address, bool subframe) = 0;
    // A same-document change of the top frame's address (a fragment, the history API).
    virtual void change_address(const std::wstring& address) = 0;
    // The top frame's script (of the document at `source`) posts `text`.
    virtual void post(const std::wstring& source, const std::wstring& text) = 0;
    // What the shell posted to the page, oldest first; taken, so the next call sees only news.
    [[nodiscard]] virtual std::vector<std::wstring> take_posted() = 0;
    // The shared buffers the shell posted to the page, oldest first; taken, and let go by the
    // page as it would when its script drops them.
    [[nodiscard]] virtual std::vector<SharedBytes> take_shared() = 0;
    // Shared buffers the shell made so far, and those of them it has not closed yet.
    [[nodiscard]] virtual long shared_buffers_made() = 0;
    [[nodiscard]] virtual long shared_buffers_open() = 0;
    // A resource request from the page: the shell's answer, or nothing when it left the request
    // to the network.
    virtual bool request(const std::wstring& address, const std::wstring& method,
                         Response& response) = 0;
    // True when the shell cancelled the download / kept the new window from opening.
    virtual bool download(const std::wstring& address) = 0;
    virtual bool new_window(const std::wstring& address) = 0;
    // A process of the web view's ends or hangs, as the runtime's process-failed event names it:
    // `kind` (0: the browser process exited, 1: the top frame's renderer exited, 2: it does not
    // respond), `reason` (1: unresponsive, 2: terminated, 3: crashed, 5: out of memory, ...) and
    // the process's exit code.
    virtual void fail(int kind, int reason, int exit_code) = 0;
    // The HTML the shell last asked the web view to show as a document of its own, and the
    // address it last asked it to go to.
    [[nodiscard]] virtual std::wstring shown_html() = 0;
    [[nodiscard]] virtual std::wstring navigated() = 0;
    // The user presses `key` (a virtual key) with Ctrl and/or Alt held while the page has the
    // keyboard: true when the shell took it, so the page does not get it.
    virtual bool press_key(UINT key, bool ctrl, bool alt) = 0;
    // The user right-clicks `target` ("page", "editable", "link" or "image"): the names of the
    // items the runtime shows then, separators as "-"; none when it shows no menu.
    [[nodiscard]] virtual std::vector<std::wstring> right_click(const std::wstring& target) = 0;
    // The developer-protocol methods the shell called on the page, with their parameters (JSON),
    // oldest first; taken.
    [[nodiscard]] virtual std::vector<std::pair<std::wstring, std::wstring>>
    take_protocol_calls() = 0;
    // How often the shell asked for the developer tools.
    [[nodiscard]] virtual int devtools_opened() = 0;
    // The web view's settings as the shell left them, and the background colour it asked for
    // (0xAARRGGBB; nothing when it asked for none).
    struct Settings {
        bool script = true, devtools = true, zoom = true, context_menus = true;
    };
    [[nodiscard]] virtual Settings settings() = 0;
    [[nodiscard]] virtual std::optional<unsigned> background() = 0;

  protected:
    ~Driver() = default;
};

using GetDriver = Driver* (*)();

}  // namespace test_webview
