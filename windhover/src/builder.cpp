#include "windhover/builder.hpp"

#include "app.hpp"
#include "core/random_token.hpp"

namespace windhover {

Builder::Builder() = default;

Builder&& Builder::service(ServiceFactory service) && {
    services_.push_back(std::move(service));
    return std::move(*this);
}

Builder& Builder::service(ServiceFactory service) & {
    services_.push_back(std::move(service));
    return *this;
}

std::expected<int, LaunchError> Builder::run(Context context) && {
    // Every page load of the app's own content gets a bridge key from the system's random
    // source; without one the bridge could not tell the app's own pages from anyone else's.
    if (!random_token())
        return std::unexpected(LaunchError{"no random source for the command bridge keys"});
    auto app = std::make_unique<App>(std::move(context));
    if (auto launched = app->launch(std::move(services_)); !launched)
        return std::unexpected(LaunchError{launched.error().message});
    return app->run();
}

}  // namespace windhover
