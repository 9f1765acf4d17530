#pragma once
// Native dialogs, as the platform shows them. Every call returns at once; the answer arrives
// on the event loop when the user closes the dialog.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace windhover {

enum class MessageKind { info, warning, error };
enum class MessageButtons { ok, ok_cancel, yes_no, yes_no_cancel, ok_custom, ok_cancel_custom };

struct MessageDialog {
    std::string title;
    std::string message;
    MessageKind kind = MessageKind::info;
    MessageButtons buttons = MessageButtons::ok;
    std::string ok_label;      // for the custom button kinds
    std::string cancel_label;  // for ok_cancel_custom
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct FileDialog {
    std::string title;
    std::vector<FileFilter> filters;
    std::optional<std::filesystem::path> default_path;
    bool directory = false;
    bool multiple = false;
};

using DialogId = std::uint64_t;

// The window a dialog is the modal child of (by its label; none when there is no such window),
// and the number its opener closes it by: the opener's own, unique among its open dialogs.
struct DialogOwner {
    DialogId id = 0;
    std::string window;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Answers the pressed button's name: "Ok", "Cancel", "Yes", "No", or a custom label.
    virtual void message(DialogOwner owner, MessageDialog dialog,
                         std::function<void(std::string)> done) = 0;
    // Answers the chosen paths, or nothing when the user cancels.
    virtual void open(
        DialogOwner owner, FileDialog dialog,
        std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) = 0;
    virtual void save(DialogOwner owner, FileDialog dialog,
                      std::function<void(std::optional<std::filesystem::path>)> done) = 0;
    // Takes the dialog `id` off the screen without an answer: its `done` is never called. Nothing
    // when it has answered already.
    virtual void close(DialogId id) = 0;
};

}  // namespace windhover
