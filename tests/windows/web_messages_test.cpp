// The web messages of the Windows transport: base64 both ways (the page encodes with the
// engine's btoa, so the shell must read exactly that form) and what a call message may hold.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/webview/messages.hpp"

namespace {

using namespace windhover::win32::webview;

TEST(WebMessages, Base64AsTheEngineWritesIt) {
    const std::pair<std::string, std::string> known[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="},
    };
    for (const auto& [plain, encoded] : known) {
        const windhover::Bytes bytes(plain.begin(), plain.end());
        EXPECT_EQ(base64_encode(bytes), encoded);
        const auto decoded = base64_decode(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(*decoded, bytes) << encoded;
    }
    windhover::Bytes every(256);
    for (int i = 0; i < 256; ++i) every[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (std::size_t length = 0; length <= every.size(); length += 85) {
        const windhover::Bytes part(every.begin(), every.begin() + static_cast<long>(length));
        EXPECT_EQ(base64_decode(base64_encode(part)).value(), part);
    }
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!A==", "Zm=v", "====", "Zm9v\n"})
        EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
}

TEST(WebMessages, WhatACallMayHold) {
    const auto call = parse_page_message(
        R"({"kind":"call","key":"k","id":3,"cmd":"plugin:a|b","args":"{\"x\":1}","body":"AAE="})");
    ASSERT_TRUE(call.has_value());
    const auto& message = std::get<CallMessage>(*call);
    EXPECT_EQ(message.id, 3u);
    EXPECT_EQ(message.args, R"({"x":1})");
    EXPECT_EQ(message.body, (windhover::Bytes{0, 1}));

    // Refused, with the call to answer where the message names one (0: none).
    const std::string huge_args(max_args_bytes + 1, 'x');
    const std::pair<std::string, std::uint64_t> refused[] = {
        {"[]", 0},
        {R"({"kind":"page"})", 0},
        {R"({"kind":"page","key":")" + std::string(257, 'k') + "\"}", 0},
        {R"({"kind":"call","key":"k","id":0,"cmd":"c","args":"{}"})", 0},
        {R"({"kind":"call","key":"k","id":-1,"cmd":"c","args":"{}"})", 0},
        {R"({"kind":"call","key":"k","id":4,"cmd":"c"})", 4},
        {R"({"kind":"call","key":"k","id":5,"cmd":"c","args":"{}","body":7})", 5},
        {R"({"kind":"call","key":"k","id":6,"cmd":"c","args":")" + huge_args + "\"}", 6},
        {R"({"kind":"call","key":"k","id":7,"cmd":")" + std::string(1025, 'c') +
             R"(","args":"{}"})",
         7},
    };
    for (const auto& [text, id] : refused) {
        const auto parsed = parse_page_message(text);
        ASSERT_FALSE(parsed.has_value()) << text.substr(0, 80);
        EXPECT_EQ(parsed.error().id, id) << text.substr(0, 80);
    }
}

}  // namespace
