#include "updater.hpp"

#include "updater_settings.hpp"

namespace windhover::updater {
namespace {

// Without an endpoint there is nothing to fetch, so every command has only its refusal to give.
Command refusing(std::string_view name, std::string_view refusal) {
    return command<NoArguments>(
        name, Runs::on_main,
        [refusal](Call&, const NoArguments&) -> Result { return refused(std::string(refusal)); });
}

class UpdaterService final : public Service {
  public:
    // Fetching and verifying a signed update needs a network client this build does not carry;
    // starting as if updates worked would be worse than not starting.
    static Expected<std::unique_ptr<Service>> create(Host&, UpdaterSettings settings) {
        if (auto checked = check_settings(settings); !checked)
            return std::unexpected(std::move(checked.error()));
        if (!settings.endpoints.empty())
            return refused(
                "updates from endpoints are not supported by this build: no update could be "
                "fetched or verified");
        return std::make_unique<UpdaterService>();
    }

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            refusing("check", "no update endpoint is configured"),
            refusing("download", "no update endpoint is configured: there is nothing to download"),
            refusing("install", "no update has been downloaded: there is nothing to install"),
            refusing("download_and_install",
                     "no update endpoint is configured: there is nothing to download"),
        };
    }
};

}  // namespace

ServiceFactory make() {
    return factory_with_settings<UpdaterService, UpdaterSettings>("updater");
}

}  // namespace windhover::updater
