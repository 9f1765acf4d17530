#pragma once
// What the shell did to the web view, for a test of the real executable to read afterwards:
// lines "name: value" in the file TEST_WEBVIEW_LOG names. Each line is written at once, since
// the process may end right after it.

#include <windows.h>

#include <cstdio>
#include <string>

namespace test_webview {

inline void journal(const char* name, const std::string& value) {
    static FILE* const file = [] {
        wchar_t path[MAX_PATH];
        return GetEnvironmentVariableW(L"TEST_WEBVIEW_LOG", path, MAX_PATH) ? _wfopen(path, L"w")
                                                                            : nullptr;
    }();
    if (!file) return;
    fprintf(file, "%s: %s\n", name, value.c_str());
    fflush(file);
}

}  // namespace test_webview
