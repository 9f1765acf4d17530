// The smallest app on the shell: one window, one page, one command of its own ("greet") and the
// shell's dialog service.
#include <memory>
#include <string>

#include <dialog/dialog.hpp>
#include <windhover/builder.hpp>
#include <windhover/context_thread.hpp>
#include <windhover/fatal.hpp>

#include "build_context.hpp"

namespace {

// The command's arguments, each named once: the shell refuses a call that misspells one, leaves
// out `name` or gives `times` outside 1 to 10, before the handler runs.
struct Greeting {
    std::string name;
    int times = 1;
    static constexpr auto fields =
        windhover::fields(windhover::field("name", &Greeting::name, {.max_bytes = 256}),
                          windhover::defaulted("times", &Greeting::times, {.min = 1, .max = 10}));
};

// The app's own service: page script calls it as "plugin:greeter|greet".
class Greeter final : public windhover::Service {
  public:
    explicit Greeter(windhover::Host&) {}

    [[nodiscard]] std::vector<windhover::Command> commands() override {
        return {windhover::command<Greeting>(
            "greet", windhover::Runs::on_main,
            [](windhover::Call&, const Greeting& greeting) -> windhover::Result {
                std::string text;
                for (int i = 0; i < greeting.times; ++i)
                    text += (i ? " " : "") + std::string("Hello, ") + greeting.name + "!";
                return windhover::Value{nlohmann::json(text)};
            })};
    }
};

}  // namespace

int main() {
    auto context = windhover::run_on_context_thread(&hello::build_context);
    if (!context) windhover::fatal(context.error());
    auto status = windhover::Builder{}
                      .service(windhover::dialog::make())
                      .service(windhover::factory<Greeter>("greeter"))
                      .run(std::move(*context));
    if (!status) windhover::fatal(status.error().description);
    return *status;
}
