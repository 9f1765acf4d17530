#include <windhover/host.hpp>

#include "exit_code.hpp"
#include "process.hpp"

namespace windhover::process {
namespace {

class ProcessService final : public Service {
  public:
    [[nodiscard]] std::string_view name() const override { return "process"; }

    [[nodiscard]] std::expected<void, std::string> initialise(
        Host& host, const std::optional<nlohmann::json>& settings) override {
        if (settings && !settings->is_null() && !(settings->is_object() && settings->empty()))
            return std::unexpected(std::string("the process service takes no settings"));
        host_ = &host;
        return {};
    }

    // Both answer before the event loop is asked to end, so the page's call settles while the
    // page still exists.
    [[nodiscard]] std::vector<Command> commands() override {
        return {
            {"exit", Runs::on_main,
             [this](Call&& call, Respond respond) {
                 const auto code = exit_code(call.args);
                 if (!code) return respond(std::unexpected(code.error()));
                 respond(nlohmann::json(nullptr));
                 host_->exit(*code);
             }},
            {"restart", Runs::on_main,
             [this](Call&&, Respond respond) { restart(std::move(respond)); }},
        };
    }

  private:
    // The new instance starts before this one ends, so a failure to start leaves the user with
    // the running one (and the page with an error). Once one has started, this instance is on
    // its way out: a second request meanwhile would only start yet another.
    void restart(Respond respond) {
        if (restarting_)
            return respond(std::unexpected(std::string("a restart is already under way")));
        if (auto started = host_->start_instance(); !started)
            return respond(std::unexpected("restart failed: " + started.error()));
        restarting_ = true;
        respond(nlohmann::json(nullptr));
        host_->exit(0);
    }

    Host* host_ = nullptr;
    bool restarting_ = false;  // only touched on the event loop
};

}  // namespace

std::unique_ptr<Service> make() {
    return std::make_unique<ProcessService>();
}

}  // namespace windhover::process
