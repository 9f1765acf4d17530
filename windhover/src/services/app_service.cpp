// What the application says about itself to page script.
#include "services/builtin.hpp"
#include "windhover/host.hpp"
#include "windhover/shell_version.hpp"

namespace windhover {
namespace {

using nlohmann::json;

class AppService final : public Service {
public:
    [[nodiscard]] std::string_view name() const override { return "app"; }
    [[nodiscard]] std::expected<void, std::string> initialise(Host& host, const std::optional<json>&) override {
        host_ = &host;
        return {};
    }

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            {"version", Runs::on_main, answer([this](Call&&) -> Result { return Value{version()}; })},
            {"name", Runs::on_main, answer([this](Call&&) -> Result { return Value{json(std::string(host_->context().package.name))}; })},
            {"windhover_version", Runs::on_main, answer([](Call&&) -> Result { return Value{json(std::string(shell_version))}; })},
            {"identifier", Runs::on_main, answer([this](Call&&) -> Result { return Value{json(std::string(host_->context().config.identifier))}; })},
            // Running from a plain build folder, not from an installer's package.
            {"bundle_type", Runs::on_main, answer([](Call&&) -> Result { return Value{json(nullptr)}; })},
            {"supports_multiple_windows", Runs::on_main, answer([](Call&&) -> Result { return Value{json(true)}; })},
        };
    }

private:
    json version() const {
        const auto& v = host_->context().package.version;
        std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
        if (!v.pre_release.empty()) text += "-" + v.pre_release;
        if (!v.build.empty()) text += "+" + v.build;
        return text;
    }

    Host* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }

}  // namespace windhover
