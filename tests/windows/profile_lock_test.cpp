// One instance per profile on Windows, under wine: the profile's lock taken by one holder, a
// later claim of the same profile handing over (the holder is asked to present itself) while
// another profile is free, and the lock free again once its holder lets go.
#include "platform/win32/profile_lock.hpp"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using windhover::win32::claim_profile;

const std::filesystem::path profile = L"C:\\users\\someone\\AppData\\Local\\kestrava";

TEST(ProfileLock, ALaterClaimHandsOverToTheHolder) {
    int presented = 0;
    auto first = claim_profile(profile, [&] { ++presented; });
    ASSERT_TRUE(first && *first);

    auto later = claim_profile(profile, [] { FAIL() << "a later claim is never presented"; });
    ASSERT_TRUE(later);
    EXPECT_EQ(*later, nullptr);
    EXPECT_EQ(presented, 1);
    // The same folder spelt in another case is the same profile; another folder is not.
    auto respelt = claim_profile(L"C:\\Users\\Someone\\AppData\\Local\\KESTRAVA", [] {});
    ASSERT_TRUE(respelt);
    EXPECT_EQ(*respelt, nullptr);
    EXPECT_EQ(presented, 2);
    auto other = claim_profile(profile / "other", [] {});
    ASSERT_TRUE(other && *other);

    first->reset();
    auto again = claim_profile(profile, [] {});
    ASSERT_TRUE(again && *again);
}

}  // namespace
