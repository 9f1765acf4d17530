#include "dialog/dialog_options.hpp"

#include <windhover/page_budget.hpp>

namespace windhover {
namespace {

constexpr Choice<MessageKind> message_kinds[] = {
    {"info", MessageKind::info},
    {"warning", MessageKind::warning},
    {"error", MessageKind::error},
};

}  // namespace

std::span<const Choice<MessageKind>> choices(MessageKind) {
    return message_kinds;
}

}  // namespace windhover

namespace windhover::dialog {
namespace {

using nlohmann::json;

constexpr Choice<MessageButtons> plain_buttons[] = {
    {"Ok", MessageButtons::ok},
    {"OkCancel", MessageButtons::ok_cancel},
    {"YesNo", MessageButtons::yes_no},
    {"YesNoCancel", MessageButtons::yes_no_cancel},
};

// The one argument whose value takes one of several shapes.
Expected<void> read_buttons(const json& buttons, MessageDialog& dialog) {
    const auto wrong = [] {
        return arguments::invalid(arguments::Path("buttons"),
                                  "\"Ok\", \"OkCancel\", \"YesNo\", \"YesNoCancel\", "
                                  "{\"OkCustom\": label} or {\"OkCancelCustom\": [ok, cancel]}");
    };
    if (buttons.is_string()) {
        for (const auto& [name, value] : plain_buttons)
            if (name == buttons.get_ref<const std::string&>()) {
                dialog.buttons = value;
                return {};
            }
        return wrong();
    }
    if (buttons.is_object() && buttons.size() == 1) {
        if (const auto it = buttons.find("OkCustom"); it != buttons.end() && it->is_string()) {
            dialog.buttons = MessageButtons::ok_custom;
            dialog.ok_label = it->get<std::string>();
            return {};
        }
        if (const auto it = buttons.find("OkCancelCustom");
            it != buttons.end() && it->is_array() && it->size() == 2 && (*it)[0].is_string() &&
            (*it)[1].is_string()) {
            dialog.buttons = MessageButtons::ok_cancel_custom;
            dialog.ok_label = (*it)[0].get<std::string>();
            dialog.cancel_label = (*it)[1].get<std::string>();
            return {};
        }
    }
    return wrong();
}

template <class Args>
FileDialog common_file_dialog(const Args& args) {
    FileDialog dialog;
    dialog.title = args.title;
    if (!args.default_path.empty()) dialog.default_path = args.default_path;
    for (const auto& filter : args.filters)
        dialog.filters.push_back({.name = filter.name, .extensions = filter.extensions});
    return dialog;
}

}  // namespace

Expected<MessageDialog> message_from(const MessageArgs& args) {
    MessageDialog dialog;
    dialog.title = args.title;
    dialog.message = args.message;
    dialog.kind = args.kind;
    if (args.buttons)
        if (auto read = read_buttons(*args.buttons, dialog); !read)
            return std::unexpected(read.error());
    for (const auto* label : {&dialog.ok_label, &dialog.cancel_label})
        if (label->size() > max_text_bytes)
            return arguments::invalid(arguments::Path("buttons"),
                                      "labels of at most " + byte_count_text(max_text_bytes));
    return dialog;
}

FileDialog file_dialog_from(const OpenArgs& args) {
    auto dialog = common_file_dialog(args);
    dialog.directory = args.directory;
    dialog.multiple = args.multiple;
    return dialog;
}

FileDialog file_dialog_from(const SaveArgs& args) {
    return common_file_dialog(args);
}

std::size_t text_bytes(const MessageDialog& dialog) {
    return dialog.title.size() + dialog.message.size() + dialog.ok_label.size() +
           dialog.cancel_label.size();
}

std::size_t text_bytes(const FileDialog& dialog) {
    std::size_t bytes =
        dialog.title.size() + (dialog.default_path ? dialog.default_path->native().size() *
                                                         sizeof(std::filesystem::path::value_type)
                                                   : 0);
    for (const auto& filter : dialog.filters) {
        bytes += sizeof(FileFilter) + filter.name.size();
        for (const auto& extension : filter.extensions)
            bytes += sizeof(std::string) + extension.size();
    }
    return bytes;
}

}  // namespace windhover::dialog
