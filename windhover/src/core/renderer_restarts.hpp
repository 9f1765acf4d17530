#pragma once
// What a window does when the process that renders its page ends (crashed, killed, out of
// memory, hung past recovery): it loads the app's page again in a new one, and tells that page's
// console why. A renderer that keeps dying is not restarted without end: the third death within a
// minute leaves a plain page that says the page stopped working, and the window stays on it.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace windhover {

enum class RendererVerdict {
    reload,  // load the app's page again
    stop,    // show the stopped page instead
    none,    // the window shows the stopped page already: nothing more to do
};

class RendererRestarts {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // The deaths that stop a window, and how close together they must come.
    static constexpr std::size_t deaths_that_stop = 3;
    static constexpr Clock::duration window = std::chrono::minutes(1);

    explicit RendererRestarts(Now now = &Clock::now) : now_(std::move(now)) {}

    // The window's renderer has died: what to do about it.
    [[nodiscard]] RendererVerdict died();
    [[nodiscard]] bool stopped() const { return stopped_; }

  private:
    Now now_;
    std::deque<Clock::time_point> deaths_;  // those within the last minute, oldest first
    bool stopped_ = false;
};

// The console text of a page that was loaded again because its renderer ended for `reason`.
[[nodiscard]] std::string reload_note(std::string_view reason);

// The page a stopped window shows: self-contained, with no script and no bridge.
extern const std::string_view stopped_page_html;

}  // namespace windhover
