#include "message_arrivals.hpp"

#include <webkit2/webkit2.h>

#include <chrono>
#include <fstream>

namespace bench {

std::expected<std::unique_ptr<MessageArrivals>, std::string> MessageArrivals::record(
    std::size_t expected) {
    // The signal exists once the content manager's class is set up; the hook sees every
    // manager's emissions, so neither program needs to hand its own over.
    const auto type = WEBKIT_TYPE_USER_CONTENT_MANAGER;
    auto* klass = g_type_class_ref(type);
    const guint signal = g_signal_lookup("script-message-with-reply-received", type);
    g_type_class_unref(klass);
    if (signal == 0)
        return std::unexpected(std::string("the web engine has no script messages with reply"));

    std::unique_ptr<MessageArrivals> arrivals(new MessageArrivals());
    arrivals->times_.reserve(expected);
    arrivals->signal_ = signal;
    arrivals->hook_ = g_signal_add_emission_hook(signal, 0, &MessageArrivals::on_arrival,
                                                 arrivals.get(), nullptr);
    if (arrivals->hook_ == 0) return std::unexpected(std::string("cannot watch script messages"));
    return arrivals;
}

MessageArrivals::~MessageArrivals() {
    if (hook_) g_signal_remove_emission_hook(signal_, hook_);
}

gboolean MessageArrivals::on_arrival(GSignalInvocationHint*, guint, const GValue*, gpointer self) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    static_cast<MessageArrivals*>(self)->times_.push_back(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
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
