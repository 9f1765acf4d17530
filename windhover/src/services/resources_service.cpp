// Lets page script drop an object a service keeps for it (a line reader, say). A page closes
// only what it opened itself.
#include "services/builtin.hpp"
#include "windhover/host.hpp"

namespace windhover {
namespace {

struct Close {
    ResourceId rid = 0;
    static constexpr auto fields = windhover::fields(field("rid", &Close::rid, resource_ids));
};

class ResourcesService final : public Service {
  public:
    explicit ResourcesService(Host& host) : host_(host) {}

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command<Close>("close", Runs::on_main, [this](Call& call, const Close& args) -> Result {
                if (!host_.resources().close(call.caller.page, args.rid))
                    return not_found("resource " + std::to_string(args.rid));
                return Value{nlohmann::json(nullptr)};
            })};
    }

  private:
    Host& host_;
};

}  // namespace

ServiceFactory resources_service() {
    return factory<ResourcesService>("resources");
}

}  // namespace windhover
