#pragma once
// The two ways systems spell absolute paths: "/home/me" and "C:\Users\me".

namespace windhover::files {

enum class PathStyle { posix, windows };

}  // namespace windhover::files
