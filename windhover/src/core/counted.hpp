#pragma once
// An object that carries its claim on a page's budget: whoever holds the object holds the claim,
// so its bytes count until the last holder lets it go (a menu showing an image, say), not only
// until the page closes the id it knew the object by.

#include <memory>
#include <utility>

#include "windhover/page_budget.hpp"

namespace windhover {

template <class T>
[[nodiscard]] std::shared_ptr<T> counted(T object, BudgetClaim claim) {
    struct Held {
        T object;
        BudgetClaim claim;
    };
    auto held = std::make_shared<Held>(Held{std::move(object), std::move(claim)});
    return std::shared_ptr<T>(held, &held->object);
}

}  // namespace windhover
