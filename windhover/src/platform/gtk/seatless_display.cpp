#include "platform/gtk/seatless_display.hpp"

#include <glib.h>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace windhover::gtk {
namespace {

// The toolkit's own assertions when the display's seat, or the seat's pointer, is missing.
constexpr std::string_view seatless_assertions[] = {
    "gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed",
    "gdk_seat_get_pointer: assertion 'GDK_IS_SEAT (seat)' failed",
    "gdk_device_get_position_double: assertion 'GDK_IS_DEVICE (device)' failed",
};

void log(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (message && std::ranges::find(seatless_assertions, std::string_view(message)) !=
                       std::end(seatless_assertions))
        return;
    g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

void quiet_seatless_display() {
    g_log_set_handler("Gdk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL), &log, nullptr);
}

}  // namespace windhover::gtk
