#pragma once
// UTF-8 <-> UTF-16 at the edge of the Windows API, and the system's wording of an error code.

#include <string>
#include <string_view>

namespace windhover::win32 {

// Invalid sequences become U+FFFD either way; nothing is dropped silently.
[[nodiscard]] std::wstring widen(std::string_view utf8);
[[nodiscard]] std::string narrow(std::wstring_view utf16);

// FormatMessage's text for a GetLastError() or HRESULT value, without the trailing line break;
// the number in hex where the system has no text for it.
[[nodiscard]] std::string error_text(unsigned long code);

}  // namespace windhover::win32
