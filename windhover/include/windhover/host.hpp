#pragma once
// What a service may ask of the running shell.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "windhover/base_directory.hpp"
#include "windhover/context.hpp"
#include "windhover/dialogs.hpp"
#include "windhover/events.hpp"
#include "windhover/resources.hpp"

namespace windhover {

class Host {
  public:
    virtual ~Host() = default;

    [[nodiscard]] virtual const Context& context() const = 0;

    // Where a base directory lives on this machine; the app's own directories are named after
    // the application's identifier.
    [[nodiscard]] virtual std::expected<std::filesystem::path, std::string> directory(
        BaseDirectory which) const = 0;

    [[nodiscard]] virtual ResourceTable& resources() = 0;
    [[nodiscard]] virtual Dialogs& dialogs() = 0;
    // Events shared with page script and across windows.
    [[nodiscard]] virtual Events& events() = 0;

    // Runs `task` on the event loop (the main thread).
    virtual void post(std::function<void()> task) = 0;

    // Ends the event loop, and the process, with `code`.
    virtual void exit(int code) = 0;
    // Ends this instance and starts the program anew.
    virtual void restart() = 0;
};

}  // namespace windhover
