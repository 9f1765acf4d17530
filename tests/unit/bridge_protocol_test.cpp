#include "core/bridge_protocol.hpp"
#include "core/json_text_size.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace windhover::bridge {
namespace {

struct DecodeCase {
    std::string message;
    std::string error;  // empty: decodes
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, AcceptsWellFormedCallsAndNamesWhatIsWrongOtherwise) {
    const auto& [message, error] = GetParam();
    const auto request = decode_request(message);
    if (error.empty()) {
        ASSERT_TRUE(request) << request.error();
        EXPECT_EQ(request->command, "plugin:fs|read_file");
        EXPECT_TRUE(request->args.is_object());
    } else {
        ASSERT_FALSE(request);
        EXPECT_EQ(request.error().message, error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Decode,
    testing::Values(
        DecodeCase{R"({"key":"k","cmd":"plugin:fs|read_file","args":{"path":"$APPDATA/a"}})", ""},
        DecodeCase{R"({"key":"k","cmd":"plugin:fs|read_file"})", ""},
        DecodeCase{R"({"key":"k","cmd":"plugin:fs|read_file","args":null})", ""},
        DecodeCase{"not json", "bridge message is not valid JSON"},
        DecodeCase{"", "bridge message is not valid JSON"},
        DecodeCase{"[1,2]", "bridge message is not an object"},
        DecodeCase{R"({"cmd":"plugin:fs|read_file"})", "bridge message has no \"key\""},
        DecodeCase{R"({"key":"k"})", "bridge message has no \"cmd\""},
        DecodeCase{R"({"key":1,"cmd":"x"})", "bridge message field \"key\" is not a string"},
        DecodeCase{R"({"key":"k","cmd":"x","args":[1]})",
                   "bridge message field \"args\" is not an object"},
        DecodeCase{std::string(100, '[') + std::string(100, ']'),
                   "bridge message nested too deeply"}));

TEST(Decode, RefusesAMessageOverTheSizeLimitBeforeParsing) {
    const std::string huge(max_message_bytes + 1, ' ');
    EXPECT_EQ(decode_request(huge).error().kind, ErrorKind::limit);
}

TEST(Decode, BracketsInsideStringsDoNotCountAsNesting) {
    const std::string message = R"({"key":"k","cmd":"plugin:fs|read_file","args":{"s":")" +
                                std::string(1000, '{') + R"(\"]"}})";
    EXPECT_TRUE(decode_request(message));
}

TEST(SplitCommand, TakesServiceAndCommandFromAFullName) {
    const auto name = split_command("plugin:fs|read_text_file_lines_next");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->service, "fs");
    EXPECT_EQ(name->command, "read_text_file_lines_next");
    for (const char* bad : {"fs|read_file", "plugin:|x", "plugin:fs|", "plugin:fs", ""})
        EXPECT_FALSE(split_command(bad)) << bad;
}

TEST(Encode, RepliesAreJsonEvenForInvalidUtf8) {
    EXPECT_EQ(encode_value("caf\xc3\xa9"), R"({"ok":"café"})");
    EXPECT_EQ(encode_error("bad \xff"), "{\"err\":\"bad \xEF\xBF\xBD\"}");
}

// Arguments of every shape a page can send, each some 200 KiB of text.
std::vector<std::pair<std::string, std::string>> argument_shapes() {
    const auto repeat = [](std::string_view open, std::string_view item, std::string_view close) {
        std::string text(open);
        for (int i = 0; i < 40000; ++i) (text += item) += ",";
        text.back() = close.front();
        return text + std::string(close.substr(1));
    };
    std::string members = "{";
    for (int i = 0; i < 20000; ++i)
        members += "\"key-number-" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    members.back() = '}';
    return {
        {"empty objects", repeat(R"({"x":[)", "{}", "]}")},
        {"empty arrays", repeat(R"({"x":[)", "[]", "]}")},
        {"numbers", repeat(R"({"x":[)", "7", "]}")},
        {"short strings", repeat(R"({"x":[)", R"("ab")", "]}")},
        {"long strings", repeat(R"({"x":[)", R"("a string longer than fifteen")", "]}")},
        {"members with long keys", members},
        {"nested", repeat(R"({"x":[)", R"({"a":[{"b":null}]})", "]}")},
        {"one long string", R"({"x":")" + std::string(200000, 'y') + R"("})"},
    };
}

// An answer's text is counted before it is written: the count is what the encoder writes.
TEST(Encode, AStringsTextSizeIsKnownBeforeItIsWritten) {
    const std::string cases[] = {
        "",
        "plain words",
        std::string(1000, '\0'),
        "\"quoted\" \\ back\b\f\n\r\t and \x01\x1f\x7f",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
    };
    for (const auto& text : cases)
        EXPECT_EQ(json_string_size(text), encode_json(nlohmann::json(text)).size()) << text;
    // Ill-formed bytes become U+FFFD: the count does not fall short of them.
    for (const std::string text : {"\xff", "ok \xc3", "\xed\xa0\x80 \xc3\xa9"})
        EXPECT_GE(json_string_size(text), encode_json(nlohmann::json(text)).size()) << text;
}

TEST(DecodedSize, BoundsWhatDecodingTakes) {
    for (const auto& [shape, text] : argument_shapes()) {
        const auto counted = decoded_size(text, SIZE_MAX);
        EXPECT_GE(counted, text.size() / 2) << shape;
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
        // What the allocator hands out while the decoded arguments live.
        const auto before = mallinfo2().uordblks;
        auto decoded = decode_args(text);
        const auto taken = mallinfo2().uordblks - before;
        ASSERT_TRUE(decoded) << shape;
        EXPECT_GE(counted, taken) << shape << ": counted below what decoding took";
        EXPECT_LE(counted, taken * 2) << shape << ": counted far above what decoding took";
#endif
    }
}

TEST(DecodedSize, StopsCountingPastTheLimit) {
    std::string dense = R"({"x":[)";
    for (int i = 0; i < (1 << 20); ++i) dense += "{},";
    dense += "{}]}";
    const auto whole = decoded_size(dense, SIZE_MAX);
    EXPECT_GT(whole, 25 * dense.size()) << "dense arguments grow some thirty times decoded";
    const auto stopped = decoded_size(dense, 1000);
    EXPECT_GT(stopped, 1000u);
    EXPECT_LT(stopped, 1200u);
    // Text that is not JSON, or nested too deeply, counts no further than where it goes wrong;
    // the decoding says what is wrong with it.
    EXPECT_LT(decoded_size(R"({"x":[1,2,)", SIZE_MAX), 400u);
    EXPECT_LT(decoded_size(std::string(100000, '['), SIZE_MAX), 100 * 64u);
}

}  // namespace
}  // namespace windhover::bridge
