#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "windhover/dialogs.hpp"

namespace windhover::gtk {

// Native GTK dialogs, each the modal child of its owner window. A dialog on the screen is kept
// here until it answers or is closed; those still open when this goes are closed unanswered.
class GtkDialogs final : public Dialogs {
  public:
    // `window` finds a window by its label (nothing when there is none).
    explicit GtkDialogs(std::function<GtkWindow*(std::string_view)> window);
    GtkDialogs(const GtkDialogs&) = delete;
    GtkDialogs& operator=(const GtkDialogs&) = delete;
    ~GtkDialogs() override;

    void message(DialogOwner owner, MessageDialog dialog,
                 std::function<void(std::string)> done) override;
    void open(DialogOwner owner, FileDialog dialog,
              std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) override;
    void save(DialogOwner owner, FileDialog dialog,
              std::function<void(std::optional<std::filesystem::path>)> done) override;
    void close(DialogId id) override;

    // One dialog on the screen (defined with the signal handlers).
    struct Showing;
    // The dialog `id` answered with GTK's `response`: it leaves the screen and tells its caller.
    void answered(DialogId id, int response);

  private:
    void choose(DialogOwner owner, const FileDialog& dialog, GtkFileChooserAction action,
                const char* accept,
                std::function<void(std::optional<std::vector<std::filesystem::path>>)> done);

    std::function<GtkWindow*(std::string_view)> window_;
    std::map<DialogId, std::unique_ptr<Showing>> showing_;
};

}  // namespace windhover::gtk
