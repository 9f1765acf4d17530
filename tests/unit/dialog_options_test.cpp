// The dialog commands' arguments as the bridge decodes them: a message dialog's texts and a
// file dialog's title, path and filters are held to what the toolkit lays out at once, one
// byte or one entry more is refused naming the argument, and an unknown or mistyped argument
// never reaches a dialog.
#include "dialog/dialog_options.hpp"

#include <gtest/gtest.h>

#include <string>

namespace windhover::dialog {
namespace {

using nlohmann::json;

// The argument a refusal names, or nothing when the dialog is taken.
template <class Args, class Make>
std::optional<std::string> refused(const json& args, Make make) {
    auto decoded = decode<Args>(args);
    if (decoded) {
        auto made = make(*decoded);
        if (made) return std::nullopt;
        decoded = std::unexpected(made.error());
    }
    EXPECT_EQ(decoded.error().kind, ErrorKind::bad_argument) << decoded.error().message;
    const auto& text = decoded.error().message;
    const auto open = text.find('"');
    return text.substr(open + 1, text.find('"', open + 1) - open - 1);
}

std::optional<std::string> message_refused(const json& args) {
    return refused<MessageArgs>(args, [](const MessageArgs& a) { return message_from(a); });
}

std::optional<std::string> open_refused(const json& args) {
    return refused<OpenArgs>(
        args, [](const OpenArgs& a) -> Expected<FileDialog> { return file_dialog_from(a); });
}

TEST(DialogArguments, MessageTextsAreHeldToTheirLimit) {
    const std::string longest(max_text_bytes, 'm'), too_long(max_text_bytes + 1, 'm');
    struct Case {
        const char* what;
        json args;
        std::optional<std::string> refused;
    };
    const Case cases[] = {
        {"message", {{"message", longest}}, std::nullopt},
        {"message", {{"message", too_long}}, "message"},
        {"title", {{"message", "m"}, {"title", too_long}}, "title"},
        {"ok label", {{"message", "m"}, {"buttons", {{"OkCustom", too_long}}}}, "buttons"},
        {"cancel label",
         {{"message", "m"}, {"buttons", {{"OkCancelCustom", json::array({"ok", too_long})}}}},
         "buttons"},
        {"every text at the limit",
         {{"message", longest},
          {"title", longest},
          {"buttons", {{"OkCancelCustom", json::array({longest, longest})}}}},
         std::nullopt},
        {"no message", {{"title", "t"}}, "message"},
        {"a misspelt option", {{"message", "m"}, {"titel", "t"}}, "titel"},
        {"a kind it has not", {{"message", "m"}, {"kind", "fatal"}}, "kind"},
        {"buttons it has not", {{"message", "m"}, {"buttons", "Maybe"}}, "buttons"},
        {"a message that is no string", {{"message", 42}}, "message"},
    };
    for (const auto& c : cases) EXPECT_EQ(message_refused(c.args), c.refused) << c.what;
}

TEST(DialogArguments, FileDialogsAreHeldToWhatAPersonPicksAmong) {
    const json filter{{"name", "Images"}, {"extensions", {"png", "jpg"}}};
    const json many_filters = json::array();
    json filters = json::array(), too_many = json::array();
    for (std::size_t i = 0; i < max_filters; ++i) filters.push_back(filter);
    too_many = filters;
    too_many.push_back(filter);
    json extensions = json::array();
    for (std::size_t i = 0; i <= max_extensions; ++i) extensions.push_back("x");
    struct Case {
        const char* what;
        json args;
        std::optional<std::string> refused;
    };
    const Case cases[] = {
        {"nothing at all", json::object(), std::nullopt},
        {"every filter allowed", {{"filters", filters}, {"multiple", true}}, std::nullopt},
        {"one filter too many", {{"filters", too_many}}, "filters"},
        {"too many extensions",
         {{"filters", {{{"name", "n"}, {"extensions", extensions}}}}},
         "filters[0].extensions"},
        {"an extension too long",
         {{"filters", {{{"name", "n"}, {"extensions", {std::string(65, 'e')}}}}}},
         "filters[0].extensions[0]"},
        {"a default path too long",
         {{"defaultPath", std::string(max_path_bytes + 1, 'p')}},
         "defaultPath"},
        {"a title too long", {{"title", std::string(max_text_bytes + 1, 't')}}, "title"},
        {"a filter without extensions", {{"filters", {{{"name", "n"}}}}}, "filters[0].extensions"},
        {"multiple that is no boolean", {{"multiple", "yes"}}, "multiple"},
    };
    for (const auto& c : cases) EXPECT_EQ(open_refused(c.args), c.refused) << c.what;

    // A save dialog chooses one file, so it takes neither of the open dialog's choices.
    EXPECT_FALSE(decode<SaveArgs>(json{{"multiple", true}}));
    EXPECT_FALSE(decode<SaveArgs>(json{{"directory", true}}));
}

}  // namespace
}  // namespace windhover::dialog
