#include "process.hpp"

#include <windhover/host.hpp>

namespace windhover::process {
namespace {

// 0 to 255: the statuses every system hands on whole to whoever started the app. A POSIX parent
// sees only the low eight bits, so 256 would read as success there.
struct Exit {
    std::uint8_t code = 0;
    static constexpr auto fields = windhover::fields(field("code", &Exit::code));
};

class ProcessService final : public Service {
  public:
    explicit ProcessService(Host& host) : host_(host) {}

    // Both answer before the event loop is asked to end, so the page's call settles while the
    // page still exists.
    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command<Exit>("exit", Runs::on_main,
                          [this](Call&, const Exit& args, Respond respond) {
                              respond(nlohmann::json(nullptr));
                              host_.exit(args.code);
                          }),
            command<NoArguments>("restart", Runs::on_main,
                                 [this](Call&, const NoArguments&, Respond respond) {
                                     restart(std::move(respond));
                                 }),
        };
    }

  private:
    // The new instance starts before this one ends, so a failure to start leaves the user with
    // the running one (and the page with an error). Once one has started, this instance is on
    // its way out: a second request meanwhile would only start yet another.
    void restart(const Respond& respond) {
        if (restarting_) return respond(refused("a restart is already under way"));
        if (auto started = host_.start_instance(); !started)
            return respond(std::unexpected(in("restart failed", std::move(started.error()))));
        restarting_ = true;
        respond(nlohmann::json(nullptr));
        host_.exit(0);
    }

    Host& host_;
    bool restarting_ = false;  // only touched on the event loop
};

}  // namespace

ServiceFactory make() {
    return factory<ProcessService>("process");
}

}  // namespace windhover::process
