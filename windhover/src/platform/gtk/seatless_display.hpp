#pragma once
// A desktop with no keyboard or pointer (a remote session, a kiosk, a headless compositor) has a
// display with no seat. The toolkit asks that seat for its keyboard and pointer by itself while it
// starts and while it realises windows, and each time reports its own failed assertion. Those
// reports say only that there is no seat; they are kept out of the log so that what is left there
// means something. Every other message goes on as before.

namespace windhover::gtk {

// Once per process, before the toolkit opens its display (the UI process and the web process).
void quiet_seatless_display();

}  // namespace windhover::gtk
