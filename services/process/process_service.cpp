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

    // Both answer before acting, so the page's call settles while the page still exists.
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
             [this](Call&&, Respond respond) {
                 respond(nlohmann::json(nullptr));
                 host_->restart();
             }},
        };
    }

  private:
    Host* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make() {
    return std::make_unique<ProcessService>();
}

}  // namespace windhover::process
