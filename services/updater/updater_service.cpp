#include <array>

#include "updater.hpp"
#include "updater_settings.hpp"

namespace windhover::updater {
namespace {

// Without an endpoint there is nothing to fetch, so every command has only its refusal to give.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> refusals{{
    {"check", "no update endpoint is configured"},
    {"download", "no update endpoint is configured: there is nothing to download"},
    {"install", "no update has been downloaded: there is nothing to install"},
    {"download_and_install", "no update endpoint is configured: there is nothing to download"},
}};

class UpdaterService final : public Service {
  public:
    [[nodiscard]] std::string_view name() const override { return "updater"; }

    [[nodiscard]] std::expected<void, std::string> initialise(
        Host&, const std::optional<nlohmann::json>& settings) override {
        const auto read = read_settings(settings);
        if (!read) return std::unexpected(read.error());
        // Fetching and verifying a signed update needs a network client this build does not
        // carry; starting as if updates worked would be worse than not starting.
        if (!read->endpoints.empty())
            return std::unexpected(std::string(
                "updates from endpoints are not supported by this build: no update could be "
                "fetched or verified"));
        return {};
    }

    [[nodiscard]] std::vector<Command> commands() override {
        std::vector<Command> commands;
        for (const auto& [command, refusal] : refusals)
            commands.push_back({command, Runs::on_main, answer([refusal](Call&&) -> Result {
                                    return std::unexpected(std::string(refusal));
                                })});
        return commands;
    }
};

}  // namespace

std::unique_ptr<Service> make() {
    return std::make_unique<UpdaterService>();
}

}  // namespace windhover::updater
