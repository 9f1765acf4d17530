#include "core/predefined_items.hpp"

#include <array>
#include <cstddef>

namespace windhover {
namespace {

using Run = void (*)(PredefinedActions&, std::string_view, PredefinedItem);

void nothing(PredefinedActions&, std::string_view, PredefinedItem) {}
void edit(PredefinedActions& actions, std::string_view label, PredefinedItem item) {
    actions.edit(label, item);
}
void minimize(PredefinedActions& actions, std::string_view label, PredefinedItem) {
    actions.minimize(label);
}
void maximize(PredefinedActions& actions, std::string_view label, PredefinedItem) {
    actions.toggle_maximize(label);
}
void fullscreen(PredefinedActions& actions, std::string_view label, PredefinedItem) {
    actions.toggle_fullscreen(label);
}
void close(PredefinedActions& actions, std::string_view label, PredefinedItem) {
    actions.close(label);
}
void quit(PredefinedActions& actions, std::string_view, PredefinedItem) {
    actions.quit();
}

// In the order of PredefinedItem: separator, the six editing items, then the window's and the
// app's.
constexpr std::array<Run, 12> runs{nothing, edit,     edit,     edit,       edit,  edit,
                                   edit,    minimize, maximize, fullscreen, close, quit};
static_assert(runs.size() == static_cast<std::size_t>(PredefinedItem::quit) + 1);

}  // namespace

void run_predefined(PredefinedActions& actions, std::string_view label, PredefinedItem item) {
    runs[static_cast<std::size_t>(item)](actions, label, item);
}

}  // namespace windhover
