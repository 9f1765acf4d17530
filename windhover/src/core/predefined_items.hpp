#pragma once
// What a predefined menu item does, the same on every platform: the editing items edit the page
// of the window the menu belongs to, the window items act on that window, quit ends the loop.
// A platform says how each of those is done on it; which item does which is decided here once.

#include <string_view>

#include "core/menu_model.hpp"

namespace windhover {

// What a platform does for a predefined item in window `label`. A window that has gone by the
// time the item runs is left alone.
class PredefinedActions {
  public:
    virtual ~PredefinedActions() = default;
    // `item` is one of undo, redo, cut, copy, paste and select all.
    virtual void edit(std::string_view label, PredefinedItem item) = 0;
    virtual void minimize(std::string_view label) = 0;
    virtual void toggle_maximize(std::string_view label) = 0;
    virtual void toggle_fullscreen(std::string_view label) = 0;
    virtual void close(std::string_view label) = 0;
    virtual void quit() = 0;
};

// Runs `item` in window `label`, after its activation has been reported.
void run_predefined(PredefinedActions& actions, std::string_view label, PredefinedItem item);

}  // namespace windhover
