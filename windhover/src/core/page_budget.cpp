#include "windhover/page_budget.hpp"
#include "windhover/error.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace windhover {

class BudgetLedger {
  public:
    struct Account {
        std::size_t bytes = 0;
        std::size_t calls = 0;
    };

    explicit BudgetLedger(BudgetLimits limits) : limits_(limits) {}

    void open(PageId page) {
        std::scoped_lock lock(mutex_);
        accounts_[page] = {};
    }
    void close(PageId page) {
        std::scoped_lock lock(mutex_);
        accounts_.erase(page);
    }
    bool is_open(PageId page) const {
        std::scoped_lock lock(mutex_);
        return accounts_.contains(page);
    }
    Account held(PageId page) const {
        std::scoped_lock lock(mutex_);
        const auto it = accounts_.find(page);
        return it == accounts_.end() ? Account{} : it->second;
    }

    // Moves `page`'s account from `from` bytes to `to`, with one more call when `call`.
    Expected<void> change(PageId page, std::size_t from, std::size_t to, bool call) {
        std::scoped_lock lock(mutex_);
        const auto it = accounts_.find(page);
        if (it == accounts_.end()) return refused(std::string("the page has gone"));
        auto& account = it->second;
        if (call && account.calls >= limits_.calls)
            return over_limit("too many calls in flight (limit " + std::to_string(limits_.calls) +
                              ")");
        const auto others = account.bytes - from;
        if (to > limits_.bytes || others > limits_.bytes - to)
            return over_limit("the page holds too many bytes (limit " +
                              byte_count_text(limits_.bytes) + ")");
        account.bytes = others + to;
        if (call) ++account.calls;
        return {};
    }

    void give_back(PageId page, std::size_t bytes, bool call) {
        std::scoped_lock lock(mutex_);
        const auto it = accounts_.find(page);
        if (it == accounts_.end()) return;  // gone, and its account with it
        it->second.bytes -= bytes;
        if (call) --it->second.calls;
    }

  private:
    BudgetLimits limits_;
    mutable std::mutex mutex_;
    std::unordered_map<PageId, Account> accounts_;
};

BudgetClaim::BudgetClaim(BudgetClaim&& other) noexcept
    : ledger_(std::exchange(other.ledger_, {})),
      page_(std::exchange(other.page_, no_page)),
      bytes_(std::exchange(other.bytes_, 0)),
      call_(std::exchange(other.call_, false)) {}

BudgetClaim& BudgetClaim::operator=(BudgetClaim&& other) noexcept {
    if (this != &other) {
        release();
        ledger_ = std::exchange(other.ledger_, {});
        page_ = std::exchange(other.page_, no_page);
        bytes_ = std::exchange(other.bytes_, 0);
        call_ = std::exchange(other.call_, false);
    }
    return *this;
}

bool BudgetClaim::live() const {
    const auto ledger = ledger_.lock();
    return ledger && ledger->is_open(page_);
}

Expected<void> BudgetClaim::resize(std::size_t bytes) {
    const auto ledger = ledger_.lock();
    if (!ledger) return refused(std::string("the page has gone"));
    if (auto changed = ledger->change(page_, bytes_, bytes, false); !changed) return changed;
    bytes_ = bytes;
    return {};
}

void BudgetClaim::give_back(std::size_t bytes) {
    bytes = std::min(bytes, bytes_);
    if (const auto ledger = ledger_.lock()) ledger->give_back(page_, bytes, false);
    bytes_ -= bytes;
}

BudgetClaim BudgetClaim::take_call() {
    return BudgetClaim(ledger_, page_, 0, std::exchange(call_, false));
}

void BudgetClaim::release() {
    const auto ledger = std::exchange(ledger_, {}).lock();
    if (ledger) ledger->give_back(page_, bytes_, call_);
    bytes_ = 0;
    call_ = false;
}

PageBudget::PageBudget(BudgetLimits limits)
    : limits_(limits), ledger_(std::make_shared<BudgetLedger>(limits)) {}

void PageBudget::open(PageId page) {
    ledger_->open(page);
}

void PageBudget::close(PageId page) {
    ledger_->close(page);
}

bool PageBudget::is_open(PageId page) const {
    return ledger_->is_open(page);
}

Expected<BudgetClaim> PageBudget::reserve(PageId page, std::size_t bytes) {
    if (auto changed = ledger_->change(page, 0, bytes, false); !changed)
        return std::unexpected(changed.error());
    return BudgetClaim(ledger_, page, bytes, false);
}

Expected<BudgetClaim> PageBudget::reserve_call(PageId page) {
    if (auto changed = ledger_->change(page, 0, 0, true); !changed)
        return std::unexpected(changed.error());
    return BudgetClaim(ledger_, page, 0, true);
}

std::size_t PageBudget::bytes_held(PageId page) const {
    return ledger_->held(page).bytes;
}

std::size_t PageBudget::calls_held(PageId page) const {
    return ledger_->held(page).calls;
}

std::string byte_count_text(std::size_t bytes) {
    struct Unit {
        std::size_t size;
        const char* name;
    };
    constexpr Unit units[] = {{std::size_t{1} << 30, "GiB"},
                              {std::size_t{1} << 20, "MiB"},
                              {std::size_t{1} << 10, "KiB"}};
    for (const auto& unit : units)
        if (bytes >= unit.size && bytes % unit.size == 0)
            return std::to_string(bytes / unit.size) + " " + unit.name;
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace windhover
