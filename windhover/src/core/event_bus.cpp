#include "core/event_bus.hpp"
#include "windhover/error.hpp"

#include <algorithm>
#include <vector>

#include "core/bridge_protocol.hpp"

namespace windhover {
namespace {

bool name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
}

Expected<void> check_text(std::string_view what, std::string_view text) {
    if (text.empty() || text.size() > 256)
        return bad_argument(std::string(what) + " must be 1 to 256 characters long");
    for (const char c : text)
        if (!name_character(c))
            return bad_argument(std::string(what) + " \"" + std::string(text) +
                                "\" may hold only letters, digits and \"-\", \"/\", \":\", \"_\"");
    return {};
}

bool in_shell_space(std::string_view name) {
    return name.starts_with(shell_event_prefix);
}

Expected<void> check_outside_shell_space(std::string_view name) {
    if (auto checked = check_event_name(name); !checked) return checked;
    if (in_shell_space(name))
        return refused("event names starting with \"" + std::string(shell_event_prefix) +
                       "\" belong to the shell");
    return {};
}

}  // namespace

Expected<void> check_event_name(std::string_view name) {
    return check_text("event name", name);
}
Expected<void> check_label(std::string_view label) {
    return check_text("label", label);
}

Expected<ListenerId> EventBus::listen(std::string_view name, std::optional<std::string> label,
                                      std::function<void(const Event&)> handler) {
    if (auto checked = check_event_name(name); !checked) return std::unexpected(checked.error());
    if (label)
        if (auto checked = check_label(*label); !checked) return std::unexpected(checked.error());
    if (!handler) return internal_error(std::string("a listener needs a handler"));
    std::scoped_lock lock(mutex_);
    const auto id = next_++;
    listeners_.emplace(id, Listener{std::string(name), std::move(label), 0, 0, std::move(handler)});
    return id;
}

bool EventBus::unlisten(ListenerId id) {
    std::scoped_lock lock(mutex_);
    const auto it = listeners_.find(id);
    if (it == listeners_.end() || it->second.page != 0) return false;
    listeners_.erase(it);
    return true;
}

Expected<void> EventBus::emit(std::string_view name, nlohmann::json payload) {
    if (auto checked = check_outside_shell_space(name); !checked) return checked;
    return deliver(Event{std::string(name), std::move(payload), std::nullopt}, std::nullopt);
}

Expected<void> EventBus::emit_to(std::string_view label, std::string_view name,
                                 nlohmann::json payload) {
    if (auto checked = check_outside_shell_space(name); !checked) return checked;
    if (auto checked = check_label(label); !checked) return checked;
    return deliver(Event{std::string(name), std::move(payload), std::string(label)}, std::nullopt);
}

Expected<ListenerId> EventBus::listen_page(std::string_view name, PageId page, std::string window,
                                           std::uint64_t callback, bool shell) {
    if (auto checked = shell ? check_event_name(name) : check_outside_shell_space(name); !checked)
        return std::unexpected(checked.error());
    if (page == 0) return refused(std::string("only a page can listen this way"));
    std::scoped_lock lock(mutex_);
    const auto own = std::ranges::count_if(
        listeners_, [page](const auto& entry) { return entry.second.page == page; });
    if (static_cast<std::size_t>(own) >= max_listeners_per_page)
        return over_limit("too many listeners in this page (limit " +
                          std::to_string(max_listeners_per_page) + ")");
    const auto id = next_++;
    listeners_.emplace(id, Listener{std::string(name), std::move(window), page, callback, nullptr});
    return id;
}

bool EventBus::unlisten_page(PageId page, ListenerId id) {
    std::scoped_lock lock(mutex_);
    const auto it = listeners_.find(id);
    if (it == listeners_.end() || it->second.page != page || page == 0) return false;
    listeners_.erase(it);
    return true;
}

void EventBus::drop_page(PageId page) {
    std::scoped_lock lock(mutex_);
    std::erase_if(listeners_, [page](const auto& entry) { return entry.second.page == page; });
}

// The shell's own reports go to whoever can take them; a page that holds too much misses them.
void EventBus::emit_shell(std::string_view name, const nlohmann::json& payload) {
    static_cast<void>(
        deliver(Event{std::string(shell_event_prefix) + std::string(name), payload, std::nullopt},
                std::nullopt));
}

void EventBus::emit_shell_to_page(PageId page, std::string_view name,
                                  const nlohmann::json& payload) {
    static_cast<void>(deliver(
        Event{std::string(shell_event_prefix) + std::string(name), payload, std::nullopt}, page));
}

std::size_t EventBus::size() const {
    std::scoped_lock lock(mutex_);
    return listeners_.size();
}

Expected<void> EventBus::deliver(const Event& event, std::optional<PageId> only_page) {
    // Handlers run outside the lock: one may listen, unlisten or emit in turn.
    std::vector<Match> matches;
    {
        std::scoped_lock lock(mutex_);
        for (const auto& [id, listener] : listeners_) {
            if (listener.name != event.name) continue;
            if (only_page && listener.page != *only_page) continue;
            if (event.target && listener.label != event.target) continue;
            matches.push_back({id, listener});
        }
    }
    // A page hears the shell's own events under their short names, as it asked for them.
    const std::string_view shown =
        in_shell_space(event.name) ? std::string_view(event.name).substr(shell_event_prefix.size())
                                   : std::string_view(event.name);
    // Every page listener's text ends with the payload: encoded once, for all of them.
    std::shared_ptr<const SharedText> tail;
    Expected<void> outcome;
    for (const auto& [id, listener] : matches) {
        if (listener.handler) {
            listener.handler(event);
            continue;
        }
        if (!tail)
            tail = std::make_shared<const SharedText>(bridge::encode_json(event.payload) + "}");
        std::string head =
            "{\"event\":" + bridge::encode_json(shown) + ",\"id\":" + std::to_string(id) + ",";
        if (event.target) head += "\"target\":" + bridge::encode_json(*event.target) + ",";
        head += "\"payload\":";
        auto call_back = call_back_to(budget_, listener.page, std::move(head), tail);
        if (!call_back) {
            if (!budget_.is_open(listener.page))
                unlisten_page(listener.page, id);
            else if (outcome)
                outcome = std::unexpected(std::move(call_back.error()));
            continue;
        }
        if (!deliver_(listener.page, listener.callback, std::move(*call_back)))
            unlisten_page(listener.page, id);
    }
    return outcome;
}

}  // namespace windhover
