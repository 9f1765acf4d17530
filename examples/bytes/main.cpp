// Bytes both ways: page script sends a body of raw bytes with its call, and the command answers
// with bytes written straight into memory the transport hands to the page.
#include <algorithm>
#include <memory>
#include <string>

#include <dialog/dialog.hpp>
#include <windhover/builder.hpp>
#include <windhover/context_thread.hpp>
#include <windhover/fatal.hpp>
#include <windhover/host.hpp>

#include "build_context.hpp"

namespace {

// The app's own service: page script calls it as "plugin:mirror|reverse" with a body.
class Mirror final : public windhover::Service {
  public:
    explicit Mirror(windhover::Host& host) : host_(host) {}

    // On a worker: reversing many megabytes should not hold up the windows.
    [[nodiscard]] std::vector<windhover::Command> commands() override {
        return {windhover::command<windhover::NoArguments>(
            "reverse", windhover::Runs::on_worker,
            [this](windhover::Call& call, const windhover::NoArguments&) -> windhover::Result {
                auto reversed = host_.byte_buffer(call.body.size());
                std::ranges::reverse_copy(call.body, reversed.data().begin());
                return windhover::Value{std::move(reversed)};
            })};
    }

  private:
    windhover::Host& host_;
};

}  // namespace

int main() {
    auto context = windhover::run_on_context_thread(&bytes::build_context);
    if (!context) windhover::fatal(context.error());
    auto status = windhover::Builder{}
                      .service(windhover::dialog::make())
                      .service(windhover::factory<Mirror>("mirror"))
                      .run(std::move(*context));
    if (!status) windhover::fatal(status.error().description);
    return *status;
}
