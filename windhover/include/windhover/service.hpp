#pragma once
// A service offers commands to page script. It never sees the transport: it gets a decoded call
// and answers a value or an error; the bridge carries the rest.
//
// A command is one row: its name, where it runs, the struct its arguments are read into (see
// arguments.hpp) and its handler:
//
//     command<Move>("move", Runs::on_main, [this](Call& call, const Move& move) -> Result {...})
//
// A handler that answers later (a dialog waiting for the user) takes the answer's `Respond` as a
// third parameter and calls it once, from any thread.

#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "windhover/arguments.hpp"
#include "windhover/authority.hpp"
#include "windhover/byte_buffer.hpp"
#include "windhover/error.hpp"
#include "windhover/page_budget.hpp"

namespace windhover {

class Host;

// A command's answer: JSON, or raw bytes (which reach the page as an ArrayBuffer). Large bytes
// are best read straight into a buffer from `Host::byte_buffer`.
using Value = std::variant<nlohmann::json, Bytes, ByteBuffer>;
using Result = Expected<Value>;

// Delivers a command's result to the page; may be called once, from any thread.
using Respond = std::function<void(Result)>;

struct Call {
    std::string service;
    std::string command;
    nlohmann::json args;  // always an object; handlers read their decoded struct instead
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
    // Reads the call's arguments through the command's table and runs its handler, or answers
    // why the arguments are refused; the bridge calls it once the call is let through.
    std::function<void(Call&, Respond)> run;
    // The names of the arguments it takes, from its table: for references and audits.
    std::vector<std::string_view> arguments{};
};

// The bridge may run one command for several calls at once on its workers, so a handler keeps
// no state of its own between calls: it is called as const.
template <class Args, class F>
requires std::invocable<const F&, Call&, const Args&> ||
    std::invocable<const F&, Call&, const Args&, Respond>
[[nodiscard]] Command command(std::string_view name, Runs runs, F handler) {
    return {name, runs,
            [handler = std::move(handler)](Call& call, Respond respond) {
                auto args = decode<Args>(call.args);
                if (!args) return respond(std::unexpected(std::move(args.error())));
                if constexpr (std::invocable<const F&, Call&, const Args&, Respond>) {
                    handler(call, *args, std::move(respond));
                } else {
                    static_assert(
                        std::is_convertible_v<std::invoke_result_t<const F&, Call&, const Args&>,
                                              Result>,
                        "a handler that answers at once returns a Result");
                    respond(handler(call, *args));
                }
            },
            arguments::names<Args>()};
}

class Service {
  public:
    virtual ~Service() = default;

    [[nodiscard]] virtual std::vector<Command> commands() = 0;

    // Script run in every page of the app's own content before the page's own scripts.
    [[nodiscard]] virtual std::string_view startup_script() const { return {}; }
};

// A service as the builder is given it: the name page script addresses it by (and its settings
// are found under), and how to make it once the shell is there to host it.
struct ServiceFactory {
    std::string name;
    std::function<Expected<std::unique_ptr<Service>>(Host&, const nlohmann::json* settings)> make;
};

// A service `S` made as `S(host, extra...)`, or by `S::create(host, extra...)` where making it
// can fail. It takes no settings: a configuration entry for it stops the launch rather than
// being ignored.
template <class S, class... Extra>
requires std::constructible_from<S, Host&, Extra&...> || requires(Host& host, Extra&... extra) {
    { S::create(host, extra...) } -> std::same_as<Expected<std::unique_ptr<Service>>>;
}
[[nodiscard]] ServiceFactory factory(std::string name, Extra... extra) {
    return {
        std::move(name),
        [... extra = std::move(extra)](
            Host& host, const nlohmann::json* settings) -> Expected<std::unique_ptr<Service>> {
            if (settings && !settings->is_null() && !(settings->is_object() && settings->empty()))
                return bad_argument("it takes no settings");
            if constexpr (std::constructible_from<S, Host&, Extra&...>)
                return std::make_unique<S>(host, extra...);
            else
                return S::create(host, extra...);
        }};
}

// A service `S` made by `S::create(host, settings)`, which may refuse them, its `Settings` read
// from its configuration entry through their field table (no entry gives `Settings{}`), so a
// misspelt setting stops the launch.
template <class S, arguments::Described Settings>
requires requires(Host& host, Settings settings) {
    { S::create(host, std::move(settings)) } -> std::same_as<Expected<std::unique_ptr<Service>>>;
}
[[nodiscard]] ServiceFactory factory_with_settings(std::string name) {
    return {std::move(name),
            [](Host& host, const nlohmann::json* settings) -> Expected<std::unique_ptr<Service>> {
                Settings read{};
                if (settings && !settings->is_null()) {
                    auto decoded = decode<Settings>(*settings);
                    if (!decoded) return std::unexpected(std::move(decoded.error()));
                    read = std::move(*decoded);
                }
                return S::create(host, std::move(read));
            }};
}

}  // namespace windhover
