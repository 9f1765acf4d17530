// Lets page script drop an object a service keeps for it (a line reader, say). A page closes
// only what it opened itself.
#include "services/builtin.hpp"
#include "windhover/arguments.hpp"
#include "windhover/host.hpp"

namespace windhover {
namespace {

class ResourcesService final : public Service {
  public:
    [[nodiscard]] std::string_view name() const override { return "resources"; }
    [[nodiscard]] std::expected<void, std::string> initialise(
        Host& host, const std::optional<nlohmann::json>&) override {
        host_ = &host;
        return {};
    }
    [[nodiscard]] std::vector<Command> commands() override {
        return {command("close", Runs::on_main, {"rid"}, answer([this](Call&& call) -> Result {
                            auto id = args::get<ResourceId>(call.args, "rid");
                            if (!id) return std::unexpected(id.error());
                            if (!host_->resources().close(call.caller.page, *id))
                                return std::unexpected("no resource " + std::to_string(*id));
                            return Value{nlohmann::json(nullptr)};
                        }))};
    }

  private:
    Host* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_resources_service() {
    return std::make_unique<ResourcesService>();
}

}  // namespace windhover
