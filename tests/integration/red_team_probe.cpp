// The app as shipped (its one window, its services, its generated context) plus a hostile
// script run in every page of the window. Started with no arguments, as a restart starts the
// program anew, it only notes the start in the file named by KESTRAVA_PROBE_STARTS and ends:
// the test counts the new instances a restart storm made.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <windhover/builder.hpp>

#include "context.hpp"
#include "run.hpp"

namespace {

std::string hostile_script;

class Hostile final : public windhover::Service {
  public:
    explicit Hostile(windhover::Host&) {}
    [[nodiscard]] std::vector<windhover::Command> commands() override { return {}; }
    [[nodiscard]] std::string_view startup_script() const override { return hostile_script; }
};

}  // namespace

// Arguments: the script's path, then the address of the test's own HTTP server.
int main(int argc, char** argv) {
    if (argc == 1) {
        const char* starts = std::getenv("KESTRAVA_PROBE_STARTS");
        if (starts == nullptr) return 2;
        std::ofstream(starts, std::ios::app) << "started\n";
        return 0;
    }
    if (argc != 3) return 2;
    std::stringstream text;
    text << std::ifstream(argv[1]).rdbuf();
    hostile_script = "window.__HARNESS__ = " + nlohmann::json(argv[2]).dump() + ";\n" + text.str();
    return kestrava::run(kestrava::app_builder().service(windhover::factory<Hostile>("hostile")),
                         &kestrava::build_context);
}
