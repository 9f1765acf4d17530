#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "windhover/resources.hpp"

namespace {

using windhover::BudgetClaim;
using windhover::ErrorKind;
using windhover::PageBudget;
using windhover::PageId;
using windhover::ResourceId;
using windhover::ResourceTable;

struct Reader {
    std::string name;
};
struct Image {
    std::string name;
};

// Pages 1, 2, 7 and 8 are open, each with a budget of 1 MiB.
class Resources : public ::testing::Test {
  protected:
    Resources() {
        for (const PageId page : {1, 2, 7, 8}) budget.open(page);
    }
    BudgetClaim claim(PageId page, std::size_t bytes = 16) {
        auto claim = budget.reserve(page, bytes);
        if (!claim) throw std::runtime_error(claim.error().message);
        return std::move(*claim);
    }
    ResourceId added(ResourceTable& table, PageId page, auto resource) {
        auto id = table.add(page, std::move(resource), claim(page));
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }
    PageBudget budget{{.bytes = std::size_t{1} << 20, .calls = 1}};
};

TEST_F(Resources, APageReachesOnlyWhatItAddedAndAsWhatItAdded) {
    ResourceTable table;
    const PageId page = 7, other = 8;
    const ResourceId reader = added(table, page, std::make_shared<Reader>(Reader{"lines"}));
    const ResourceId image = added(table, page, std::make_shared<Image>(Image{"icon"}));
    const ResourceId foreign = added(table, other, std::make_shared<Reader>(Reader{"theirs"}));

    struct Case {
        const char* what;
        PageId page;
        ResourceId id;
        const char* reader;  // what get<Reader> finds, or nullptr
    };
    const Case cases[] = {
        {"its own reader", page, reader, "lines"},
        {"its own image asked for as a reader", page, image, nullptr},
        {"another page's reader", page, foreign, nullptr},
        {"its reader, asked by another page", other, reader, nullptr},
        {"the other page's own reader", other, foreign, "theirs"},
        {"its reader, asked with no page", 0, reader, nullptr},
        {"an id next to its own", page, reader + 1, nullptr},
        {"an id no one added", page, 1, nullptr},
    };
    for (const auto& c : cases) {
        const auto found = table.get<Reader>(c.page, c.id);
        if (c.reader == nullptr) {
            EXPECT_EQ(found, nullptr) << c.what;
        } else {
            ASSERT_NE(found, nullptr) << c.what;
            EXPECT_EQ(found->name, c.reader) << c.what;
        }
    }
    ASSERT_NE(table.get<Image>(page, image), nullptr);

    // Closing: only the page that added it, only once.
    EXPECT_FALSE(table.close(other, reader));
    EXPECT_NE(table.get<Reader>(page, reader), nullptr);
    EXPECT_TRUE(table.close(page, reader));
    EXPECT_EQ(table.get<Reader>(page, reader), nullptr);
    EXPECT_FALSE(table.close(page, reader));
    EXPECT_EQ(table.count(page), 1u);
    EXPECT_EQ(table.count(other), 1u);
}

TEST_F(Resources, IdsAreRandomExactJavaScriptNumbers) {
    ResourceTable table(2000);
    std::set<ResourceId> ids;
    bool high_bit_seen = false;
    for (int i = 0; i < 2000; ++i) {
        const ResourceId id = added(table, 1, std::make_shared<Reader>());
        EXPECT_GT(id, 0u);
        EXPECT_LT(id, ResourceId{1} << 53);
        high_bit_seen = high_bit_seen || id >= (ResourceId{1} << 52);
        EXPECT_FALSE(ids.contains(id + 1) || ids.contains(id - 1)) << "neighbouring ids " << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2000u);
    EXPECT_TRUE(high_bit_seen) << "ids use the whole range";
}

TEST_F(Resources, EachPageHasItsOwnCapAndGettingBelowItLetsItAddAgain) {
    ResourceTable table(3);
    const PageId page = 1, other = 2;
    std::vector<ResourceId> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(added(table, page, std::make_shared<Reader>()));

    const auto refused = table.add(page, std::make_shared<Reader>(), claim(page));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::limit);
    EXPECT_EQ(table.count(page), 3u);
    EXPECT_EQ(budget.bytes_held(page), 3 * 16u) << "the refused one's claim went with it";

    EXPECT_TRUE(table.add(other, std::make_shared<Reader>(), claim(other)))
        << "another page is not held back";
    ASSERT_TRUE(table.close(page, ids[0]));
    EXPECT_TRUE(table.add(page, std::make_shared<Reader>(), claim(page)));
    EXPECT_FALSE(table.add(page, std::make_shared<Reader>(), claim(page)));
}

TEST_F(Resources, TheDefaultCapHoldsAtItsLimit) {
    ResourceTable table;
    for (std::size_t i = 0; i < ResourceTable::default_per_page_limit; ++i)
        ASSERT_TRUE(table.add(1, std::make_shared<Reader>(), claim(1))) << i;
    EXPECT_FALSE(table.add(1, std::make_shared<Reader>(), claim(1)));
}

TEST_F(Resources, AResourceHoldsItsBytesOfThePagesBudgetUntilItGoes) {
    ResourceTable table;
    const auto big = table.add(1, std::make_shared<Image>(), claim(1, 700 << 10));
    ASSERT_TRUE(big);
    EXPECT_EQ(budget.reserve(1, 400 << 10).error().kind, ErrorKind::limit);
    EXPECT_TRUE(table.add(2, std::make_shared<Image>(), claim(2, 700 << 10)));
    ASSERT_TRUE(table.close(1, *big));
    EXPECT_EQ(budget.bytes_held(1), 0u);
    EXPECT_TRUE(table.add(1, std::make_shared<Image>(), claim(1, 1 << 20)));
    table.drop_page(1);
    EXPECT_EQ(budget.bytes_held(1), 0u);
    EXPECT_EQ(budget.bytes_held(2), 700u << 10);

    // A claim is for one page: it cannot keep another page's resource.
    const auto mismatched = table.add(7, std::make_shared<Reader>(), claim(8));
    ASSERT_FALSE(mismatched);
    EXPECT_EQ(mismatched.error().kind, ErrorKind::refused);
    EXPECT_FALSE(table.add(7, std::make_shared<Reader>(), BudgetClaim()));
}

TEST_F(Resources, DroppingAPageFreesEverythingItHeldAndNothingElse) {
    ResourceTable table(2);
    const PageId gone = 1, staying = 2;
    auto first = std::make_shared<Reader>();
    auto second = std::make_shared<Image>();
    auto kept = std::make_shared<Reader>();
    const std::weak_ptr<Reader> first_alive = first;
    const std::weak_ptr<Image> second_alive = second;
    const ResourceId stale = added(table, gone, std::move(first));
    added(table, gone, std::move(second));
    const ResourceId kept_id = added(table, staying, kept);

    table.drop_page(gone);
    EXPECT_TRUE(first_alive.expired());
    EXPECT_TRUE(second_alive.expired());
    EXPECT_EQ(table.count(gone), 0u);
    EXPECT_EQ(table.get<Reader>(gone, stale), nullptr);
    EXPECT_FALSE(table.close(gone, stale));
    EXPECT_EQ(table.get<Reader>(staying, kept_id), kept);

    table.drop_page(gone);  // twice, or a page that never held anything: nothing happens
    table.drop_page(99);
    EXPECT_EQ(table.count(staying), 1u);

    // A call the page made just before it went may still finish afterwards: what it opens is
    // not kept for a page that will never close it, though it took its claim while the page was
    // there. A page's budget closes before its resources are dropped.
    auto late = std::make_shared<Reader>();
    const std::weak_ptr<Reader> late_alive = late;
    auto early = claim(gone);
    budget.close(gone);
    table.drop_page(gone);
    const auto refused = table.add(gone, std::move(late), std::move(early));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::refused);
    EXPECT_TRUE(late_alive.expired());
    EXPECT_EQ(table.count(gone), 0u);
}

}  // namespace
