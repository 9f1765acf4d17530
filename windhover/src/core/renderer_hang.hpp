#pragma once
// A page's renderer that stops answering. The runtime reports it again every few seconds for as
// long as it hangs, and says nothing when it answers again: one hang is one run of reports, and
// a silence longer than the runtime leaves between two of them means the renderer recovered. A
// hang is given up, and the page loaded again, only once it has outlasted a limit: script that
// blocks the page for a while (a large script loaded at once, a long layout) comes back by
// itself, and reloading it would lose what the user had on it.

#include <chrono>
#include <functional>
#include <optional>

namespace windhover {

class RendererHang {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // Half a minute of a frozen page: twice the longest hang seen to recover by itself (15 s),
    // and still short enough that a user who waits does not give up on the app first.
    static constexpr Clock::duration default_limit = std::chrono::seconds(30);
    // The runtime repeats its report every few seconds; three times that without one is an
    // answer.
    static constexpr Clock::duration silence_that_ends = std::chrono::seconds(15);

    explicit RendererHang(Clock::duration limit = default_limit, Now now = &Clock::now)
        : limit_(limit), now_(std::move(now)) {}

    // The runtime reports the renderer unresponsive: true once per hang, when it has now lasted
    // the limit and the page is to be given up.
    [[nodiscard]] bool reported();
    // The renderer did what only a live one does (a new document, a message from the page): any
    // hang is over.
    void answered() { started_.reset(); }
    [[nodiscard]] bool hanging() const { return started_.has_value(); }

  private:
    Clock::duration limit_;
    Now now_;
    std::optional<Clock::time_point> started_;
    Clock::time_point last_report_{};
};

}  // namespace windhover
