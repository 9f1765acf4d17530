// The start sequence with services that say when they start, the third refusing to: shows the
// order of initialisation, that a failure stops the ones after it, that the context is built
// once, and the fatal text.
#include <cstdio>
#include <memory>
#include <string>

#include <windhover/builder.hpp>

#include "context.hpp"
#include "run.hpp"

namespace {

class Announcing final : public windhover::Service {
  public:
    [[nodiscard]] std::vector<windhover::Command> commands() override { return {}; }
};

// A service that says when it is made, and how; `refuses` makes it fail to start.
windhover::ServiceFactory announcing(std::string name, bool refuses) {
    return {name,
            [name, refuses](windhover::Host&, const nlohmann::json* settings)
                -> windhover::Expected<std::unique_ptr<windhover::Service>> {
                std::fprintf(stderr, "initialised %s %s\n", name.c_str(),
                             settings ? "with settings" : "with defaults");
                if (refuses) return windhover::refused("refuses to start");
                return std::make_unique<Announcing>();
            }};
}

std::expected<windhover::Context, std::string> counted_build() {
    static int builds = 0;
    std::fprintf(stderr, "context built %d\n", ++builds);
    return kestrava::build_context();
}

}  // namespace

int main() {
    return kestrava::run(windhover::Builder{}
                             .service(announcing("dialog", false))
                             .service(announcing("fs", false))
                             .service(announcing("updater", true))
                             .service(announcing("process", false)),
                         &counted_build);
}
