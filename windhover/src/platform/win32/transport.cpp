// The platform's half of the bridge beyond the web hosts: call-backs reach the page whose host
// holds it (webview/web_host.cpp), answers' memory comes from the runtime's shared buffers.
#include "platform/win32/platform.hpp"

namespace windhover::win32 {

// The runtime copies a web message as it is posted: the text is put together for it and let go.
bool Win32Platform::call_back(PageId page, std::uint64_t callback, CallBack call_back) {
    const auto payload = call_back.text();
    for (const auto& [window, host] : hosts_)
        if (host->call_back(page, callback, payload)) return true;
    return false;
}

}  // namespace windhover::win32
