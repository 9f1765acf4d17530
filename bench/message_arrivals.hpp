#pragma once
// When each call reaches the UI process's main thread, in steady-clock nanoseconds: a script
// message that waits for a reply (the bare program), or a call frame read from a page's channel
// (the app). The time between two sequential calls' arrivals is one whole round trip: the answer
// going back, the page reading it and the next call coming in. Page script cannot time a single
// call (its clock ticks in whole milliseconds); this clock can, and it watches the app and the
// bare program at the same point without either of them knowing.

#include <glib-object.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bench {

class MessageArrivals {
  public:
    // Starts recording; room for `expected` arrivals is taken up front so that recording never
    // allocates while calls are being timed. Needs the web engine's types, so call after GTK
    // starts. One recording at a time.
    static std::expected<std::unique_ptr<MessageArrivals>, std::string> record(
        std::size_t expected);

    MessageArrivals(const MessageArrivals&) = delete;
    MessageArrivals& operator=(const MessageArrivals&) = delete;
    ~MessageArrivals();

    // One arrival a line, as integers.
    [[nodiscard]] std::expected<void, std::string> save(const std::filesystem::path& file) const;

    // The recording under way, if any; the app's channel reads stamp through it
    // (channel_arrivals.cpp).
    static MessageArrivals* current();
    void stamp();

  private:
    MessageArrivals() = default;
    static gboolean on_script_message(GSignalInvocationHint*, guint, const GValue*, gpointer self);

    std::vector<std::int64_t> times_;
    guint script_signal_ = 0;
    gulong script_hook_ = 0;
};

}  // namespace bench
