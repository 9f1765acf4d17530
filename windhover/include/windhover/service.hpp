#pragma once
// A service offers commands to page script. It never sees the transport: it gets a decoded call
// and answers a value or an error; the bridge carries the rest.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "windhover/authority.hpp"
#include "windhover/byte_buffer.hpp"
#include "windhover/page_budget.hpp"

namespace windhover {

class Host;

// A command's answer: JSON, or raw bytes (which reach the page as an ArrayBuffer). Large bytes
// are best read straight into a buffer from `Host::byte_buffer`.
using Value = std::variant<nlohmann::json, Bytes, ByteBuffer>;
using Result = std::expected<Value, std::string>;

// Delivers a command's result to the page; may be called once, from any thread.
using Respond = std::function<void(Result)>;

struct Call {
    std::string service;
    std::string command;
    nlohmann::json args;  // always an object
    Bytes body;           // raw bytes the page sent with the call, if any
    Caller caller;
    std::vector<const Grant*> grants;  // the grants that let this call through
    // What the call's arguments and body hold of the page's budget while the command runs. A
    // command that keeps for the page what the call brought (a body's bytes as an image's
    // pixels) keeps the claim with it, resized to what it keeps.
    BudgetClaim claim{};
    // Raised when the page has gone while the command runs on a worker: nobody waits for its
    // answer any more. A long command checks it between steps and gives up.
    std::stop_token stop{};
};

// Where the bridge runs a handler: quick or UI-bound work on the event loop, blocking work
// (files, network) on the shell's worker threads.
enum class Runs { on_main, on_worker };

struct Command {
    std::string_view name;
    Runs runs = Runs::on_main;
    std::function<void(Call&&, Respond)> handler;
    // With `checked`, the argument names it takes: the bridge refuses a call naming any other,
    // so a misspelt option fails instead of being ignored.
    std::vector<std::string_view> arguments{};
    bool checked = false;
};

// A command whose argument names are part of it.
inline Command command(std::string_view name, Runs runs, std::vector<std::string_view> arguments,
                       std::function<void(Call&&, Respond)> handler) {
    return Command{name, runs, std::move(handler), std::move(arguments), true};
}

// Wraps a handler that answers at once.
template <class F>
std::function<void(Call&&, Respond)> answer(F f) {
    return [f = std::move(f)](Call&& call, Respond respond) { respond(f(std::move(call))); };
}

class Service {
  public:
    virtual ~Service() = default;

    [[nodiscard]] virtual std::string_view name() const = 0;

    // Called once, in registration order, with the service's entry from the configuration's
    // service settings, or nothing when there is none (then the service starts with defaults).
    [[nodiscard]] virtual std::expected<void, std::string> initialise(
        Host& host, const std::optional<nlohmann::json>& settings) = 0;

    [[nodiscard]] virtual std::vector<Command> commands() = 0;

    // Script run in every page of the app's own content before the page's own scripts.
    [[nodiscard]] virtual std::string_view startup_script() const { return {}; }
};

}  // namespace windhover
