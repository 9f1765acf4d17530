// The app as shipped, plus a service whose start-up script is the page side of the bridge
// benchmark. The page ends the process through "plugin:process|exit"; on the way out the
// program writes when each call reached it, for bridge_bench.py to turn into figures.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <windhover/builder.hpp>

#include "context.hpp"
#include "message_arrivals.hpp"
#include "run.hpp"

namespace {

struct Measurement {
    std::string page_script;
    std::size_t expected_arrivals = 0;
    std::filesystem::path output;
    std::unique_ptr<bench::MessageArrivals> arrivals;
};

Measurement measurement;

// Starts the clock once the shell has started GTK, before any window exists.
class BridgeBench final : public windhover::Service {
  public:
    static windhover::Expected<std::unique_ptr<windhover::Service>> create(windhover::Host&) {
        auto arrivals = bench::MessageArrivals::record(measurement.expected_arrivals);
        if (!arrivals) return windhover::platform_error(std::move(arrivals.error()));
        measurement.arrivals = std::move(*arrivals);
        return std::make_unique<BridgeBench>();
    }
    [[nodiscard]] std::vector<windhover::Command> commands() override { return {}; }
    [[nodiscard]] std::string_view startup_script() const override {
        return measurement.page_script;
    }
};

// The figures are written on the way out, whichever way the process ends.
void save_arrivals() {
    if (!measurement.arrivals) return;
    if (auto saved = measurement.arrivals->save(measurement.output); !saved)
        std::fprintf(stderr, "%s\n", saved.error().c_str());
}

}  // namespace

// Arguments: the page script's path, the run's settings as JSON (warmup, calls, reads, size) and
// the file the arrivals go to.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PAGE_SCRIPT SETTINGS_JSON OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1]);
    std::stringstream text;
    text << file.rdbuf();
    const auto settings = nlohmann::json::parse(argv[2], nullptr, false);
    if (!file || settings.is_discarded() || !settings.is_object()) {
        std::fprintf(stderr, "cannot read the page script or the settings\n");
        return 2;
    }
    measurement.page_script = "window.__BRIDGE_BENCH__ = " + settings.dump() + ";\n" + text.str();
    // Each read comes with the call that marks it; the last call is the one that ends the process.
    measurement.expected_arrivals = settings.value("warmup", std::size_t{0}) +
                                    settings.value("calls", std::size_t{0}) +
                                    2 * settings.value("reads", std::size_t{0}) + 2;
    measurement.output = argv[3];
    std::atexit(&save_arrivals);

    return kestrava::run(
        kestrava::app_builder().service(windhover::factory<BridgeBench>("bridge-bench")),
        &kestrava::build_context);
}
