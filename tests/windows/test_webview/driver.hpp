#pragma once
// What a test asks of the stand-in web-view runtime: it plays the page's and the user's part
// (navigations, messages posted by the page's script, resource requests, downloads) against the
// shell's real Windows runtime, and reports what the shell did to the web view. The runtime
// exports one function, `test_webview_driver`, that hands this out.

#include <windows.h>

#include <string>
#include <vector>

namespace test_webview {

struct Response {
    int status = 0;
    std::wstring reason;
    std::wstring headers;  // "Name: value" lines joined by CR LF
    std::string body;
};

class Driver {
  public:
    // The web view the shell made last; false when it made none yet.
    virtual bool ready() = 0;
    [[nodiscard]] virtual std::wstring user_data() = 0;
    [[nodiscard]] virtual std::vector<std::wstring> scripts() = 0;
    [[nodiscard]] virtual std::vector<std::wstring> filters() = 0;
    [[nodiscard]] virtual HWND parent() = 0;  // the window the web view was made in
    [[nodiscard]] virtual RECT bounds() = 0;
    [[nodiscard]] virtual bool visible() = 0;
    [[nodiscard]] virtual bool closed() = 0;

    // A navigation of the top frame (or a subframe): true when the shell let it go on. A top
    // frame's navigation that goes on commits at once: the web view shows `address`.
    virtual bool navigate(const std::wstring& address, bool subframe) = 0;
    // A same-document change of the top frame's address (a fragment, the history API).
    virtual void change_address(const std::wstring& address) = 0;
    // The top frame's script (of the document at `source`) posts `text`.
    virtual void post(const std::wstring& source, const std::wstring& text) = 0;
    // What the shell posted to the page, oldest first; taken, so the next call sees only news.
    [[nodiscard]] virtual std::vector<std::wstring> take_posted() = 0;
    // A resource request from the page: the shell's answer, or nothing when it left the request
    // to the network.
    virtual bool request(const std::wstring& address, const std::wstring& method,
                         Response& response) = 0;
    // True when the shell cancelled the download / kept the new window from opening.
    virtual bool download(const std::wstring& address) = 0;
    virtual bool new_window(const std::wstring& address) = 0;
    // The page's renderer process dies.
    virtual void fail() = 0;

  protected:
    ~Driver() = default;
};

using GetDriver = Driver* (*)();

}  // namespace test_webview
