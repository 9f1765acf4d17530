// The smallest app on the shell: one window, one page, one command of its own ("greet") and the
// shell's dialog service.
#include <memory>
#include <string>

#include <dialog/dialog.hpp>
#include <windhover/arguments.hpp>
#include <windhover/builder.hpp>
#include <windhover/context_thread.hpp>
#include <windhover/fatal.hpp>

#include "build_context.hpp"

namespace {

// The command's arguments, read once from the call.
struct Greeting {
    std::string name;
    int times;
};

std::expected<Greeting, std::string> read_greeting(const nlohmann::json& args) {
    auto name = windhover::args::get<std::string>(args, "name");
    if (!name) return std::unexpected(name.error());
    auto times = windhover::args::get_or<int>(args, "times", 1);
    if (!times) return std::unexpected(times.error());
    if (*times < 1 || *times > 10) return std::unexpected(std::string("times must be 1 to 10"));
    return Greeting{std::move(*name), *times};
}

// The app's own service: page script calls it as "plugin:greeter|greet".
class Greeter final : public windhover::Service {
  public:
    [[nodiscard]] std::string_view name() const override { return "greeter"; }

    [[nodiscard]] std::expected<void, std::string> initialise(
        windhover::Host&, const std::optional<nlohmann::json>&) override {
        return {};
    }

    [[nodiscard]] std::vector<windhover::Command> commands() override {
        return {windhover::command(
            "greet", windhover::Runs::on_main, {"name", "times"},
            windhover::answer([](windhover::Call&& call) -> windhover::Result {
                const auto greeting = read_greeting(call.args);
                if (!greeting) return std::unexpected(greeting.error());
                std::string text;
                for (int i = 0; i < greeting->times; ++i)
                    text += (i ? " " : "") + std::string("Hello, ") + greeting->name + "!";
                return windhover::Value{nlohmann::json(text)};
            }))};
    }
};

}  // namespace

int main() {
    auto context = windhover::run_on_context_thread(&hello::build_context);
    if (!context) windhover::fatal(context.error());
    auto status = windhover::Builder{}
                      .service(windhover::dialog::make())
                      .service(std::make_unique<Greeter>())
                      .run(std::move(*context));
    if (!status) windhover::fatal(status.error().description);
    return *status;
}
