#pragma once
// Events between native code and page script, and across windows. An event has a name and a
// JSON payload; it goes to every listener of that name, or, sent to a window label, only to
// the listeners in that window.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "windhover/error.hpp"

namespace windhover {

// Unique within a run and exact as a JavaScript number.
using ListenerId = std::uint64_t;

struct Event {
    std::string name;
    nlohmann::json payload;
    std::optional<std::string> target;  // the window label it was sent to, if any
};

class Events {
  public:
    virtual ~Events() = default;

    // `label`: hear only events sent to that window label (and those sent to everyone);
    // without one, only events sent to everyone. The handler runs on the emitting thread.
    [[nodiscard]] virtual Expected<ListenerId> listen(
        std::string_view name, std::optional<std::string> label,
        std::function<void(const Event&)> handler) = 0;
    virtual bool unlisten(ListenerId id) = 0;

    [[nodiscard]] virtual Expected<void> emit(std::string_view name, nlohmann::json payload) = 0;
    [[nodiscard]] virtual Expected<void> emit_to(std::string_view label, std::string_view name,
                                                 nlohmann::json payload) = 0;
};

}  // namespace windhover
