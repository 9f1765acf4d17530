#pragma once
// Assembles the application: services in registration order, then the context, then the loop.

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "windhover/context.hpp"
#include "windhover/service.hpp"

namespace windhover {

struct LaunchError {
    std::string description;  // what failed; for a service, its name and the reason
};

class Builder {
  public:
    Builder();

    // Services are made in registration order once the shell is there to host them, each with
    // its configuration entry if it takes settings.
    Builder&& service(ServiceFactory service) &&;
    Builder& service(ServiceFactory service) &;

    // Builds the application on the calling thread and runs its event loop there. Returns the
    // loop's exit status once it has ended and the application is gone, or the error that
    // stopped the launch, having run nothing. The program ends the process with the status.
    [[nodiscard]] std::expected<int, LaunchError> run(Context context) &&;

  private:
    std::vector<ServiceFactory> services_;
};

}  // namespace windhover
