#pragma once
// The user messages between the shell (UI process) and its web-process extension. Only code in
// the web process can send one; page script can neither send nor read them.

#include <cstddef>

namespace windhover::gtk::messages {

// extension -> shell
inline constexpr const char* page =
    "windhover.page";  // (s key): a page of the app's own content began
inline constexpr const char* call = "windhover.call";  // (sss key, command, args JSON) [+ fd: body]

// shell -> extension, as the reply to a call
inline constexpr const char* value = "windhover.value";  // (s JSON)
inline constexpr const char* error = "windhover.error";  // (s message)
inline constexpr const char* bytes = "windhover.bytes";  // (t size) + fd: the bytes

// shell -> extension, unasked
inline constexpr const char* callback = "windhover.callback";  // (sts key, callback, payload JSON)
inline constexpr const char* console = "windhover.console";  // (s text): told to the page's console

// What the shell hands the extension when the web process starts: (s own origin), e.g.
// "windhover://localhost"; pages below it are the app's own content.
inline constexpr const char* init_format = "(s)";

// Past these a message is refused before it is copied out of the page's engine.
inline constexpr std::size_t max_args_bytes = std::size_t{16} << 20;
inline constexpr std::size_t max_body_bytes = std::size_t{256} << 20;

}  // namespace windhover::gtk::messages
