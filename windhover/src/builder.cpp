#include "windhover/builder.hpp"

#include <cstdlib>

#include "app.hpp"
#include "core/random_token.hpp"

namespace windhover {

Builder::Builder() {
    auto key = random_token();
    if (key) bridge_key_ = std::move(*key);
}

Builder&& Builder::service(std::unique_ptr<Service> service) && {
    services_.push_back(std::move(service));
    return std::move(*this);
}

Builder& Builder::service(std::unique_ptr<Service> service) & {
    services_.push_back(std::move(service));
    return *this;
}

LaunchError Builder::run(Context context) && {
    // Without a key from the system's random source the bridge could not tell the app's own
    // script from anyone else's.
    if (bridge_key_.empty()) return {"no random source for the command bridge key"};
    auto app = std::make_unique<App>(std::move(context), std::move(bridge_key_));
    if (auto launched = app->launch(std::move(services_)); !launched) return {launched.error()};
    std::exit(app->run());
}

}  // namespace windhover
