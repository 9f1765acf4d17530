#pragma once
// What the dialog commands take, and the dialogs their arguments describe.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <windhover/arguments.hpp>
#include <windhover/dialogs.hpp>
#include <windhover/error.hpp>

namespace windhover {

// Page script names the message kinds "info", "warning" and "error".
[[nodiscard]] std::span<const Choice<MessageKind>> choices(MessageKind);

}  // namespace windhover

namespace windhover::dialog {

// The longest text a dialog takes (a title, a message, a button's label): the toolkit lays a
// text out on the event loop, and a few megabytes of it held the loop for seconds.
inline constexpr std::size_t max_text_bytes = std::size_t{64} << 10;
// A file dialog's filters, each built into the toolkit's chooser one by one on the event loop:
// thousands of them held it for seconds, and no person picks among more than a few.
inline constexpr std::size_t max_filters = 64;
inline constexpr std::size_t max_extensions = 64;
inline constexpr std::size_t max_extension_bytes = 64;
inline constexpr std::size_t max_filter_name_bytes = 1024;
inline constexpr std::size_t max_path_bytes = 4096;

struct MessageArgs {
    std::string message;
    std::string title;
    MessageKind kind = MessageKind::info;
    // "Ok", "OkCancel", "YesNo", "YesNoCancel", {"OkCustom": label} or
    // {"OkCancelCustom": [ok, cancel]}.
    std::optional<nlohmann::json> buttons;
    static constexpr auto fields = windhover::fields(
        field("message", &MessageArgs::message, {.max_bytes = max_text_bytes}),
        defaulted("title", &MessageArgs::title, {.max_bytes = max_text_bytes}),
        defaulted("kind", &MessageArgs::kind), field("buttons", &MessageArgs::buttons));
};

struct FilterArgs {
    std::string name;
    std::vector<std::string> extensions;
    static constexpr auto fields =
        windhover::fields(field("name", &FilterArgs::name, {.max_bytes = max_filter_name_bytes}),
                          field("extensions", &FilterArgs::extensions,
                                {.max_bytes = max_extension_bytes, .max_items = max_extensions}));
};

struct SaveArgs {
    std::string title;
    std::string default_path;
    std::vector<FilterArgs> filters;
    static constexpr auto fields = windhover::fields(
        defaulted("title", &SaveArgs::title, {.max_bytes = max_text_bytes}),
        defaulted("defaultPath", &SaveArgs::default_path, {.max_bytes = max_path_bytes}),
        defaulted("filters", &SaveArgs::filters, {.max_items = max_filters}));
};

struct OpenArgs {
    std::string title;
    std::string default_path;
    std::vector<FilterArgs> filters;
    bool directory = false;
    bool multiple = false;
    static constexpr auto fields = windhover::fields(
        defaulted("title", &OpenArgs::title, {.max_bytes = max_text_bytes}),
        defaulted("defaultPath", &OpenArgs::default_path, {.max_bytes = max_path_bytes}),
        defaulted("filters", &OpenArgs::filters, {.max_items = max_filters}),
        defaulted("directory", &OpenArgs::directory), defaulted("multiple", &OpenArgs::multiple));
};

[[nodiscard]] Expected<MessageDialog> message_from(const MessageArgs& args);
[[nodiscard]] FileDialog file_dialog_from(const OpenArgs& args);
[[nodiscard]] FileDialog file_dialog_from(const SaveArgs& args);

// The bytes a dialog's texts take while it shows them, counted against its page.
[[nodiscard]] std::size_t text_bytes(const MessageDialog& dialog);
[[nodiscard]] std::size_t text_bytes(const FileDialog& dialog);

}  // namespace windhover::dialog
