// The app as shipped, plus a second window labelled "other" and a scenario script that runs in
// every page of both windows. The scenario reports through the real bridge: it ends the process
// with "plugin:process|exit", so the exit status is the verdict. The scenario's own service,
// granted to the main window beside the app's capability set, offers what page script cannot do
// alone: a call-back into the calling page, its raw body echoed, the process's memory, and the
// previous page's key replayed on the next call (stale_key.cpp).
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <windhover/arguments.hpp>
#include <windhover/builder.hpp>
#include <windhover/capability_data.hpp>
#include <windhover/host.hpp>

#include "context.hpp"
#include "run.hpp"
#include "stale_key.hpp"

namespace {

std::string scenario_script;

using windhover::Call;
using windhover::Result;

// Resident memory of this process and the memory files it holds open.
nlohmann::json memory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::uint64_t rss_kib = 0;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) rss_kib = std::stoull(line.substr(6));
    std::size_t memory_files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string().starts_with("/memfd:"))
            ++memory_files;
    }
    return {{"rss", rss_kib * 1024}, {"memory_files", memory_files}};
}

struct CallBackArgs {
    std::uint64_t callback = 0;
    nlohmann::json payload;
    static constexpr auto fields =
        windhover::fields(windhover::field("callback", &CallBackArgs::callback),
                          windhover::defaulted("payload", &CallBackArgs::payload));
};

struct Note {
    std::string text;
    static constexpr auto fields = windhover::fields(windhover::defaulted("text", &Note::text));
};

class Scenario final : public windhover::Service {
  public:
    explicit Scenario(windhover::Host& host) : host_(host) {}

    [[nodiscard]] std::vector<windhover::Command> commands() override {
        using windhover::command;
        using windhover::NoArguments;
        using windhover::Runs;
        return {
            command<CallBackArgs>("call_back", Runs::on_worker,
                                  [this](Call& call, const CallBackArgs& args) -> Result {
                                      return nlohmann::json(host_.call_back(
                                          call.caller.page, args.callback, args.payload));
                                  }),
            command<NoArguments>(
                "body", Runs::on_worker,
                [](Call& call, const NoArguments&) -> Result { return std::move(call.body); }),
            command<NoArguments>(
                "page", Runs::on_main,
                [](Call& call, const NoArguments&) -> Result { return call.caller.page; }),
            command<NoArguments>("memory", Runs::on_main,
                                 [](Call&, const NoArguments&) -> Result { return memory(); }),
            command<NoArguments>("replay_previous_key", Runs::on_main,
                                 [](Call&, const NoArguments&) -> Result {
                                     probe::replay_previous_key();
                                     return nullptr;
                                 }),
            command<Note>("note", Runs::on_main,
                          [](Call&, const Note& note) -> Result {
                              std::fprintf(stderr, "scenario: %s\n", note.text.c_str());
                              return nullptr;
                          }),
        };
    }
    [[nodiscard]] std::string_view startup_script() const override { return scenario_script; }

  private:
    windhover::Host& host_;
};

// The app's capability set with the scenario's commands granted to the main window as well.
constexpr std::array<std::string_view, 1> main_window{"main"};
constexpr std::array<windhover::GrantSource, 1> to_main{{{.windows = main_window}}};
constexpr std::array<std::string_view, 6> scenario_commands{
    "plugin:scenario|body", "plugin:scenario|call_back", "plugin:scenario|memory",
    "plugin:scenario|note", "plugin:scenario|page",      "plugin:scenario|replay_previous_key"};
std::vector<windhover::CommandGrants> allowed;
windhover::CapabilityData capabilities;

windhover::Expected<windhover::Authority> with_scenario_grants(const windhover::Authority& app) {
    capabilities = *app.source();
    allowed.assign(capabilities.allowed.begin(), capabilities.allowed.end());
    for (const auto command : scenario_commands) allowed.push_back({command, to_main});
    std::ranges::sort(allowed, {}, &windhover::CommandGrants::command);
    capabilities.allowed = allowed;
    return windhover::Authority::build(capabilities);
}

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
    auto authority = with_scenario_grants(context->capabilities);
    if (!authority) return std::unexpected(authority.error().message);
    context->capabilities = std::move(*authority);
    return context;
}

}  // namespace

// Arguments: the scenario script's path, then an address on a remote origin the scenario uses.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::ifstream file(argv[1]);
    std::stringstream text;
    text << file.rdbuf();
    scenario_script =
        "window.__REMOTE_URL__ = " + nlohmann::json(argv[2]).dump() + ";\n" + text.str();
    return kestrava::run(kestrava::app_builder().service(windhover::factory<Scenario>("scenario")),
                         &context_with_two_windows);
}
