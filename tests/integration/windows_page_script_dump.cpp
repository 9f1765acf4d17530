// Prints the Windows web view's start-up script, for the page-side test in Chromium.
// Usage: windows_page_script_dump OWN_ORIGIN SERVICES_SCRIPT
#include <iostream>

#include "platform/win32/webview/page_script.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: windows_page_script_dump OWN_ORIGIN SERVICES_SCRIPT\n";
        return 2;
    }
    std::cout << windhover::win32::webview::page_script(argv[1], argv[2]);
    return 0;
}
