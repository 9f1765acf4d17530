#include "message_arrivals.hpp"

#include <webkit2/webkit2.h>

#include <chrono>
#include <fstream>
#include <string_view>

namespace bench {

namespace {

guint signal_of(GType type, const char* name) {
    // The signal exists once the class is set up.
    auto* klass = g_type_class_ref(type);
    const guint signal = g_signal_lookup(name, type);
    g_type_class_unref(klass);
    return signal;
}

}  // namespace

// The signals exist once their classes are set up; a hook sees every object's emissions, so
// neither program needs to hand its own over. The bare program's calls are script messages with
// reply; the app's are user messages from its web-process extension, of which only calls count.
std::expected<std::unique_ptr<MessageArrivals>, std::string> MessageArrivals::record(
    std::size_t expected) {
    std::unique_ptr<MessageArrivals> arrivals(new MessageArrivals());
    arrivals->times_.reserve(expected);
    arrivals->script_signal_ =
        signal_of(WEBKIT_TYPE_USER_CONTENT_MANAGER, "script-message-with-reply-received");
    arrivals->user_signal_ = signal_of(WEBKIT_TYPE_WEB_VIEW, "user-message-received");
    if (arrivals->script_signal_ == 0 || arrivals->user_signal_ == 0)
        return std::unexpected(std::string("the web engine lacks the message signals"));
    arrivals->script_hook_ = g_signal_add_emission_hook(
        arrivals->script_signal_, 0, &MessageArrivals::on_script_message, arrivals.get(), nullptr);
    arrivals->user_hook_ = g_signal_add_emission_hook(
        arrivals->user_signal_, 0, &MessageArrivals::on_user_message, arrivals.get(), nullptr);
    if (arrivals->script_hook_ == 0 || arrivals->user_hook_ == 0)
        return std::unexpected(std::string("cannot watch the messages"));
    return arrivals;
}

MessageArrivals::~MessageArrivals() {
    if (script_hook_) g_signal_remove_emission_hook(script_signal_, script_hook_);
    if (user_hook_) g_signal_remove_emission_hook(user_signal_, user_hook_);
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

gboolean MessageArrivals::on_user_message(GSignalInvocationHint*, guint count, const GValue* values,
                                          gpointer self) {
    if (count < 2) return TRUE;
    auto* message = WEBKIT_USER_MESSAGE(g_value_get_object(&values[1]));
    const char* name = message ? webkit_user_message_get_name(message) : nullptr;
    if (name && std::string_view(name) == "windhover.call")
        static_cast<MessageArrivals*>(self)->stamp();
    return TRUE;
}

std::expected<void, std::string> MessageArrivals::save(const std::filesystem::path& file) const {
    std::ofstream out(file);
    for (const auto time : times_) out << time << '\n';
    out.close();
    if (!out) return std::unexpected("cannot write " + file.string());
    return {};
}

}  // namespace bench
