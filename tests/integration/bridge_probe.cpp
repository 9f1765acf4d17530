// The app as shipped, plus a second window labelled "other" and a scenario script that runs in
// every page of both windows. The scenario reports through the real bridge: it ends the process
// with "plugin:process|exit", so the exit status is the verdict.
#include <array>
#include <fstream>
#include <sstream>

#include <windhover/builder.hpp>

#include "context.hpp"
#include "dialog/dialog.hpp"
#include "fs/fs.hpp"
#include "process/process.hpp"
#include "run.hpp"
#include "updater/updater.hpp"

namespace {

std::string scenario_script;

class Scenario final : public windhover::Service {
public:
    [[nodiscard]] std::string_view name() const override { return "scenario"; }
    [[nodiscard]] std::expected<void, std::string> initialise(windhover::Host&, const std::optional<nlohmann::json>&) override {
        return {};
    }
    [[nodiscard]] std::vector<windhover::Command> commands() override { return {}; }
    [[nodiscard]] std::string_view startup_script() const override { return scenario_script; }
};

std::array<windhover::WindowConfig, 2> windows;

std::expected<windhover::Context, std::string> context_with_two_windows() {
    auto context = kestrava::build_context();
    if (!context) return context;
    windows[0] = context->config.app.windows.front();
    windows[1] = windows[0];
    windows[1].label = "other";
    windows[1].url = "index.html?role=other";
    windows[1].center = false;
    context->config.app.windows = windows;
    return context;
}

}  // namespace

// Arguments: the scenario script's path, then the address of a page on a remote origin.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::ifstream file(argv[1]);
    std::stringstream text;
    text << file.rdbuf();
    scenario_script = "window.__REMOTE_URL__ = " + nlohmann::json(argv[2]).dump() + ";\n" + text.str();
    kestrava::run(windhover::Builder{}
                      .service(windhover::dialog::make())
                      .service(windhover::fs::make())
                      .service(windhover::updater::make())
                      .service(windhover::process::make())
                      .service(std::make_unique<Scenario>()),
                  &context_with_two_windows);
}
