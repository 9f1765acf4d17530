#pragma once
// A call-back on its way to a page: the JSON text the function page script registered runs with,
// as a head of its own followed by a tail that every call-back of one emit shares. However many of
// a page's listeners hear one emit, its payload is encoded once, held once and counted once
// against each page it goes to; each call-back adds only its head.

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "windhover/error.hpp"
#include "windhover/page_budget.hpp"

namespace windhover {

class SharedText {
  public:
    explicit SharedText(std::string text) : text_(std::move(text)) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    [[nodiscard]] const std::string& text() const { return text_; }

    // Counts the text against `page` the first time it goes there; later call-backs to the same
    // page add nothing. Held until the last call-back that carries it has gone.
    [[nodiscard]] Expected<void> count_against(PageBudget& budget, PageId page) const;

  private:
    std::string text_;
    mutable std::mutex mutex_;
    mutable std::vector<BudgetClaim> claims_;  // one for each page it went to
};

struct CallBack {
    std::string head;
    std::shared_ptr<const SharedText> tail;
    BudgetClaim claim;  // the head and what carrying it takes

    [[nodiscard]] std::size_t size() const { return head.size() + tail->text().size(); }
    [[nodiscard]] std::string text() const { return head + tail->text(); }
};

// What the shell keeps for each call-back beside its head while it waits for its page.
inline constexpr std::size_t call_back_overhead = 256;

// A call-back to `page`, counted against its budget: the tail once for the page, the head with
// each call-back. An error when the page has gone or holds too much.
[[nodiscard]] Expected<CallBack> call_back_to(PageBudget& budget, PageId page, std::string head,
                                              std::shared_ptr<const SharedText> tail);

}  // namespace windhover
