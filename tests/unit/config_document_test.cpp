// The configuration-key reference in windhover/docs is the one the tables write: a key added,
// renamed, retyped or honoured differently by a target and not regenerated there fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "config_document.hpp"

namespace {

TEST(ConfigKeyDocument, TheCheckedInReferenceIsWhatTheTablesWrite) {
    std::ifstream in(CONFIG_KEYS_MD, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << CONFIG_KEYS_MD;
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, codegen::config_key_document())
        << CONFIG_KEYS_MD << " is out of date: regenerate it with windhover-codegen --config-keys";
}

TEST(ConfigKeyDocument, EveryTableIsInIt) {
    const auto text = codegen::config_key_document();
    for (const auto* section : {"## `app.windows[]`", "## `app.security.assetProtocol`",
                                "## `bundle.windows.webviewInstallMode`", "## `package`"})
        EXPECT_NE(text.find(section), std::string::npos) << section;
    EXPECT_NE(text.find("| `closable` | `true` or `false` |  | yes | only `true` |"),
              std::string::npos);
    EXPECT_NE(text.find("| `theme` | null or one of `light`, `dark` |"), std::string::npos);
}

}  // namespace
