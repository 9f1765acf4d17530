#include "message_arrivals.hpp"

#include <webkit2/webkit2.h>

#include <chrono>
#include <fstream>

namespace bench {

namespace {

guint signal_of(GType type, const char* name) {
    // The signal exists once the class is set up.
    auto* klass = g_type_class_ref(type);
    const guint signal = g_signal_lookup(name, type);
    g_type_class_unref(klass);
    return signal;
}

MessageArrivals* recording = nullptr;

}  // namespace

// The signal exists once its class is set up; a hook sees every object's emissions, so the bare
// program need not hand its own over.
std::expected<std::unique_ptr<MessageArrivals>, std::string> MessageArrivals::record(
    std::size_t expected) {
    std::unique_ptr<MessageArrivals> arrivals(new MessageArrivals());
    arrivals->times_.reserve(expected);
    arrivals->script_signal_ =
        signal_of(WEBKIT_TYPE_USER_CONTENT_MANAGER, "script-message-with-reply-received");
    if (arrivals->script_signal_ == 0)
        return std::unexpected(std::string("the web engine lacks the script message signal"));
    arrivals->script_hook_ = g_signal_add_emission_hook(
        arrivals->script_signal_, 0, &MessageArrivals::on_script_message, arrivals.get(), nullptr);
    if (arrivals->script_hook_ == 0)
        return std::unexpected(std::string("cannot watch the messages"));
    recording = arrivals.get();
    return arrivals;
}

MessageArrivals::~MessageArrivals() {
    if (recording == this) recording = nullptr;
    if (script_hook_) g_signal_remove_emission_hook(script_signal_, script_hook_);
}

MessageArrivals* MessageArrivals::current() {
    return recording;
}

void MessageArrivals::stamp() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    times_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

gboolean MessageArrivals::on_script_message(GSignalInvocationHint*, guint, const GValue*,
                                            gpointer self) {
    static_cast<MessageArrivals*>(self)->stamp();
    return TRUE;  // stay for the next message
}

std::expected<void, std::string> MessageArrivals::save(const std::filesystem::path& file) const {
    std::ofstream out(file);
    for (const auto time : times_) out << time << '\n';
    out.close();
    if (!out) return std::unexpected("cannot write " + file.string());
    return {};
}

}  // namespace bench
