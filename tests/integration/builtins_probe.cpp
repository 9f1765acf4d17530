// The app as shipped with three windows, "main", "second" and "third", and a scenario script
// running in every page of them. Unlike the shipped capability set, which grants only "main",
// this probe grants the same commands to all three windows, so that events can travel between
// pages that listen. A native service of the probe answers the event "ping" with "pong" (the
// native half of a round trip) and appends every "report" event's payload, one JSON line each,
// to the report file the test reads.
#include <array>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <windhover/builder.hpp>
#include <windhover/capability_data.hpp>
#include <windhover/host.hpp>

#include "context.hpp"
#include "run.hpp"

namespace {

std::string scenario_script;
std::string report_path;

class Scenario final : public windhover::Service {
  public:
    static windhover::Expected<std::unique_ptr<windhover::Service>> create(windhover::Host& host) {
        auto& events = host.events();
        auto pong = events.listen("ping", std::nullopt, [&events](const windhover::Event& event) {
            (void)events.emit("pong", {{"echo", event.payload}, {"from", "native"}});
        });
        if (!pong) return std::unexpected(pong.error());
        auto report = events.listen("report", std::nullopt, [](const windhover::Event& event) {
            static std::mutex mutex;
            std::scoped_lock lock(mutex);
            std::ofstream(report_path, std::ios::app) << event.payload.dump() << "\n" << std::flush;
        });
        if (!report) return std::unexpected(report.error());
        return std::make_unique<Scenario>();
    }
    [[nodiscard]] std::vector<windhover::Command> commands() override { return {}; }
    [[nodiscard]] std::string_view startup_script() const override { return scenario_script; }
};

constexpr std::array<std::string_view, 3> labels = {"main", "second", "third"};
std::array<windhover::WindowConfig, 3> windows;
std::vector<windhover::GrantSource> widened_grants;
std::vector<windhover::CommandGrants> widened_allowed;
windhover::CapabilityData widened;

std::expected<windhover::Context, std::string> context_with_three_windows() {
    auto context = kestrava::build_context();
    if (!context) return context;
    const auto& shipped = *context->capabilities.source();
    widened_grants.reserve(shipped.allowed.size());
    for (const auto& entry : shipped.allowed) {
        auto grant = entry.grants.front();
        grant.windows = labels;
        widened_grants.push_back(grant);
    }
    for (std::size_t i = 0; i < shipped.allowed.size(); ++i)
        widened_allowed.push_back({shipped.allowed[i].command, std::span(&widened_grants[i], 1)});
    widened = shipped;
    widened.allowed = widened_allowed;
    auto authority = windhover::Authority::build(widened);
    if (!authority) return std::unexpected(authority.error().message);
    context->capabilities = std::move(*authority);

    for (std::size_t i = 0; i < windows.size(); ++i) {
        windows[i] = context->config.app.windows.front();
        windows[i].label = labels[i];
        if (i == 0) continue;
        windows[i].url = i == 1 ? "index.html?role=second" : "index.html?role=third";
        windows[i].center = false;
        // Low in the left and right corners, clear of the main window's menu bar.
        windows[i].x = i == 1 ? 0.0 : 1500.0;
        windows[i].y = 660;
        windows[i].width = 400;
        windows[i].height = 300;
        windows[i].min_width = std::nullopt;
        windows[i].min_height = std::nullopt;
        windows[i].title = i == 1 ? "Probe second" : "Probe third";
    }
    context->config.app.windows = windows;
    return context;
}

}  // namespace

// Arguments: the scenario script's path, then the report file's.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::ifstream file(argv[1]);
    std::stringstream text;
    text << file.rdbuf();
    scenario_script = text.str();
    report_path = argv[2];
    return kestrava::run(kestrava::app_builder().service(windhover::factory<Scenario>("scenario")),
                         &context_with_three_windows);
}
