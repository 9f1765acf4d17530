#pragma once
#include <gtk/gtk.h>

#include <functional>

#include "windhover/dialogs.hpp"

namespace windhover::gtk {

// Native GTK dialogs, modal to the active window of the app.
class GtkDialogs final : public Dialogs {
  public:
    explicit GtkDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

    void message(MessageDialog dialog, std::function<void(std::string)> done) override;
    void open(FileDialog dialog,
              std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) override;
    void save(FileDialog dialog,
              std::function<void(std::optional<std::filesystem::path>)> done) override;

  private:
    std::function<GtkWindow*()> parent_;
};

}  // namespace windhover::gtk
