#pragma once
// What each page may make the shell hold at once: calls in flight, and bytes. Everything a page
// causes the shell to hold counts in bytes against its one budget until it is let go: the texts
// and bodies of its calls (before they are read), their decoded arguments, the answers and
// call-backs waiting for it, the resources and dialogs it opened. A holder takes a claim before it
// holds anything and the claim gives the bytes back when it goes, on any thread. A page past its
// limit gets an error that names the limit instead of more. When the page goes, so does its
// budget: claims still about count for nothing.

#include <cstddef>
#include <expected>
#include <memory>
#include <string>

#include "windhover/error.hpp"
#include "windhover/page.hpp"

namespace windhover {

struct BudgetLimits {
    std::size_t bytes = std::size_t{1} << 30;
    std::size_t calls = 1024;
};

class BudgetLedger;  // every page's account; shared by the budget and its claims

// A page's hold on part of its budget: some bytes, and perhaps one call in flight.
class BudgetClaim {
  public:
    BudgetClaim() = default;  // holds nothing, for no page
    BudgetClaim(BudgetClaim&& other) noexcept;
    BudgetClaim& operator=(BudgetClaim&& other) noexcept;
    BudgetClaim(const BudgetClaim&) = delete;
    BudgetClaim& operator=(const BudgetClaim&) = delete;
    ~BudgetClaim() { release(); }

    [[nodiscard]] PageId page() const { return page_; }
    [[nodiscard]] std::size_t bytes() const { return bytes_; }
    // Whether the claim's page is still there; a claim of no page, or of a page that has gone,
    // holds nothing.
    [[nodiscard]] bool live() const;

    // Holds `bytes` from now on: more is reserved (and refused past the page's limit, the claim
    // unchanged), less is given back.
    [[nodiscard]] Expected<void> resize(std::size_t bytes);
    // Gives back `bytes` of what it holds (at most all of it): what they counted has gone.
    void give_back(std::size_t bytes);
    // Splits the claim: the call in flight it holds, if any, goes to the claim returned, and this
    // one keeps only its bytes. For an answer whose bytes outlive the call they answer.
    [[nodiscard]] BudgetClaim take_call();

  private:
    friend class PageBudget;
    BudgetClaim(std::weak_ptr<BudgetLedger> ledger, PageId page, std::size_t bytes, bool call)
        : ledger_(std::move(ledger)), page_(page), bytes_(bytes), call_(call) {}
    void release();

    std::weak_ptr<BudgetLedger> ledger_;
    PageId page_ = no_page;
    std::size_t bytes_ = 0;
    bool call_ = false;
};

class PageBudget {
  public:
    explicit PageBudget(BudgetLimits limits = {});
    PageBudget(const PageBudget&) = delete;
    PageBudget& operator=(const PageBudget&) = delete;

    // A page has started, with nothing held.
    void open(PageId page);
    // The page has gone: what it held counts no more, and it can reserve nothing.
    void close(PageId page);
    [[nodiscard]] bool is_open(PageId page) const;

    // `bytes` for `page`, or why not: "the page has gone", or "the page holds too many bytes
    // (limit 1 GiB)".
    [[nodiscard]] Expected<BudgetClaim> reserve(PageId page, std::size_t bytes);
    // One more call in flight for `page` (with no bytes yet), or why not: "too many calls in
    // flight (limit 1024)".
    [[nodiscard]] Expected<BudgetClaim> reserve_call(PageId page);

    // What `page` holds now: bytes, and calls in flight.
    [[nodiscard]] std::size_t bytes_held(PageId page) const;
    [[nodiscard]] std::size_t calls_held(PageId page) const;
    [[nodiscard]] const BudgetLimits& limits() const { return limits_; }

  private:
    BudgetLimits limits_;
    std::shared_ptr<BudgetLedger> ledger_;
};

// A size as a person reads it in a refusal: "1 GiB", "64 MiB", "64 KiB"; in bytes when it is no
// whole number of those.
[[nodiscard]] std::string byte_count_text(std::size_t bytes);

}  // namespace windhover
