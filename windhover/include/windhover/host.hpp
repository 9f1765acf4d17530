#pragma once
// What a service may ask of the running shell.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "windhover/base_directory.hpp"
#include "windhover/byte_buffer.hpp"
#include "windhover/context.hpp"
#include "windhover/dialogs.hpp"
#include "windhover/error.hpp"
#include "windhover/events.hpp"
#include "windhover/page.hpp"
#include "windhover/page_budget.hpp"
#include "windhover/resources.hpp"

namespace windhover {

class Host {
  public:
    virtual ~Host() = default;

    [[nodiscard]] virtual const Context& context() const = 0;

    // Where a base directory lives on this machine; the app's own directories are named after
    // the application's identifier.
    [[nodiscard]] virtual Expected<std::filesystem::path> directory(BaseDirectory which) const = 0;

    [[nodiscard]] virtual ResourceTable& resources() = 0;
    // Each page's budget: what a service keeps for a page counts against it while it is kept.
    [[nodiscard]] virtual PageBudget& budget() = 0;
    [[nodiscard]] virtual Dialogs& dialogs() = 0;
    // Events shared with page script and across windows.
    [[nodiscard]] virtual Events& events() = 0;

    // A buffer of `size` bytes for a command to fill and answer with, in memory the transport
    // hands to the page without copying it again. Callable from any thread.
    [[nodiscard]] virtual ByteBuffer byte_buffer(std::size_t size) { return Bytes(size); }

    // Runs `task` on the event loop (the main thread).
    virtual void post(std::function<void()> task) = 0;

    // Ends the event loop, and the process, with `code`.
    virtual void exit(int code) = 0;
    // Starts a new instance of the program beside this one; an error when it cannot be started.
    [[nodiscard]] virtual Expected<void> start_instance() = 0;

    // Runs, in `page`, the function page script registered with
    // `window.__WINDHOVER_INTERNALS__.callback(fn)` (which returned `callback`), with `payload`.
    // Callable from any thread. False when the page has already gone, or holds too much to take
    // it; a page that goes while the payload travels simply never sees it.
    virtual bool call_back(PageId page, std::uint64_t callback, nlohmann::json payload) = 0;

    // `listener` is called on the event loop whenever a page goes away (navigation, reload, its
    // window closed), so what a service keeps for that page can go with it. Register while the
    // service is made.
    virtual void on_page_end(std::function<void(PageId)> listener) = 0;
};

}  // namespace windhover
