#include "core/bridge_protocol.hpp"

#include <gtest/gtest.h>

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
        EXPECT_EQ(request.error(), error);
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
    EXPECT_EQ(decode_request(huge).error(), "bridge message too large");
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

}  // namespace
}  // namespace windhover::bridge
