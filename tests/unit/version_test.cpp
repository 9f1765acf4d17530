// Semantic-version parsing: the package version is held as numbers, and a text that is not a
// strict semantic version stops the launch.

#include "windhover/version.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using windhover::parse_semver;
using windhover::SemVer;

struct Valid {
    std::string text;
    SemVer expected;
};

class ValidVersion : public testing::TestWithParam<Valid> {};

TEST_P(ValidVersion, ParsesIntoItsParts) {
    const auto parsed = parse_semver(GetParam().text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ValidVersion,
    testing::Values(Valid{"1.0.0", {1, 0, 0, "", ""}}, Valid{"0.0.0", {0, 0, 0, "", ""}},
                    Valid{"10.20.30", {10, 20, 30, "", ""}},
                    Valid{"18446744073709551615.0.1", {18446744073709551615ULL, 0, 1, "", ""}},
                    Valid{"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
                    Valid{"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
                    Valid{"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
                    Valid{"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
                    Valid{"1.0.0-0a.00a", {1, 0, 0, "0a.00a", ""}},
                    Valid{"1.0.0+001", {1, 0, 0, "", "001"}},
                    Valid{"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
                    Valid{"1.0.0-rc.1+build-1.x", {1, 0, 0, "rc.1", "build-1.x"}}));

class InvalidVersion : public testing::TestWithParam<std::string> {};

TEST_P(InvalidVersion, IsAnErrorNamingTheText) {
    const auto parsed = parse_semver(GetParam());
    ASSERT_FALSE(parsed) << GetParam();
    EXPECT_NE(parsed.error().message.find('"' + GetParam() + '"'), std::string::npos)
        << parsed.error().message;
}

INSTANTIATE_TEST_SUITE_P(Texts, InvalidVersion,
                         testing::Values("", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.00",
                                         "v1.0.0", " 1.0.0", "1.0.0 ", "1..0", "1.0.", ".1.0",
                                         "-1.0.0", "1.0.x", "18446744073709551616.0.0", "1.0.0-",
                                         "1.0.0+", "1.0.0-alpha..1", "1.0.0-01", "1.0.0-alpha.007",
                                         "1.0.0-al_pha", "1.0.0+bu!ld", "1.0.0+build.",
                                         "1.0.0-+build"));

}  // namespace
