#pragma once
// The body of a response the web view serves from the app's own content, as the stream the
// runtime reads. The runtime may read it after the request's handler has returned, on a thread
// of its own, and may ask its size and seek before it reads: the stream holds its bytes itself,
// and every call may come from any thread.

#include <objidl.h>

#include "platform/win32/webview/com.hpp"
#include "windhover/byte_buffer.hpp"

namespace windhover::win32::webview {

[[nodiscard]] Com<IStream> response_stream(Bytes body);

}  // namespace windhover::win32::webview
