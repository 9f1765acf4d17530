// The asset table: first the application's own, built from the front-end folder, then small
// tables of our own for the damaged streams and key sets the application's table lacks.

#include "windhover/assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asset_bundle.hpp"
#include "context.hpp"
#include "perfect_hash.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using windhover::AssetTable;

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

class ApplicationAssets : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        auto context = kestrava::build_context();
        ASSERT_TRUE(context) << context.error();
        table_ = context->assets;
    }
    static inline AssetTable table_;
};

TEST_F(ApplicationAssets, IndexDecodesToThePageByteForByte) {
    const Bytes page = read_file(UI_INDEX_HTML);
    ASSERT_FALSE(page.empty());
    const auto decoded = table_.get("/index.html");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, page);
}

TEST_F(ApplicationAssets, OnlyTheExactKeyFindsThePage) {
    for (const std::string_view key :
         {"index.html", "/", "", "/INDEX.HTML", "/Index.html", "/index.HTML", "/index.htm",
          "/index.html/", "//index.html", "/index.html ", "/ui/index.html"})
        EXPECT_FALSE(table_.get(key)) << '"' << key << '"';
}

TEST_F(ApplicationAssets, ListsOneCompressedPageWithA22BitWindow) {
    const auto entries = table_.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "/index.html");
    ASSERT_FALSE(entries[0].brotli.empty());
    EXPECT_EQ(entries[0].brotli[0], 0x1B);
    EXPECT_LT(entries[0].brotli.size(), read_file(UI_INDEX_HTML).size() / 2);
}

TEST_F(ApplicationAssets, CarriesNoPolicyHashes) {
    EXPECT_TRUE(table_.csp_hashes("/index.html").empty());
    EXPECT_TRUE(table_.csp_hashes("/other.html").empty());
}

// Whoever reads the executable finds the page only compressed: no run of its text survives.
TEST_F(ApplicationAssets, ThePageTextIsNotInTheExecutable) {
    const Bytes page_bytes = read_file(UI_INDEX_HTML);
    const Bytes executable_bytes = read_file("/proc/self/exe");
    const std::string_view page(reinterpret_cast<const char*>(page_bytes.data()),
                                page_bytes.size());
    const std::string_view executable(reinterpret_cast<const char*>(executable_bytes.data()),
                                      executable_bytes.size());
    ASSERT_GT(page.size(), 256u);
    ASSERT_FALSE(executable.empty());
    for (std::size_t at = 0; at + 48 <= page.size(); at += page.size() / 8) {
        const auto run = page.substr(at, 48);
        EXPECT_EQ(executable.find(run), std::string_view::npos) << run;
    }
}

// A table of our own, laid out as the build step lays it out.
class OwnTable {
  public:
    OwnTable(std::vector<std::string> keys, const std::vector<Bytes>& contents)
        : keys_(std::move(keys)) {
        auto index = codegen::build_perfect_hash(keys_);
        EXPECT_TRUE(index) << index.error();
        order_ = index->order;
        displacement_ = index->displacement;
        seed_ = index->seed;
        for (const auto& content : contents) {
            auto brotli = codegen::brotli_compress(content);
            EXPECT_TRUE(brotli);
            streams_.push_back(std::move(*brotli));
        }
        lay_out();
    }
    OwnTable(const OwnTable&) = delete;

    // Replaces the stored stream of the key at `index` in the list given at construction.
    void store(std::size_t index, Bytes stream) {
        streams_[index] = std::move(stream);
        lay_out();
    }
    const Bytes& stored(std::size_t index) const { return streams_[index]; }
    AssetTable table() const { return AssetTable(data_); }

  private:
    void lay_out() {
        entries_.clear();
        for (const std::size_t k : order_) entries_.push_back({keys_[k], streams_[k]});
        data_ = {.entries = entries_, .index = {.hash_seed = seed_, .displacement = displacement_}};
    }

    std::vector<std::string> keys_;
    std::vector<Bytes> streams_;
    std::vector<std::size_t> order_;
    std::vector<std::uint32_t> displacement_;
    std::uint64_t seed_ = 0;
    std::vector<windhover::AssetEntry> entries_;
    windhover::AssetTableData data_;
};

TEST(DamagedStream, EveryCutGivesNothing) {
    OwnTable own({"/page.html"}, {bytes_of(std::string(3000, 'k') + "<p>end of page</p>")});
    const Bytes whole = own.stored(0);
    ASSERT_TRUE(own.table().get("/page.html"));
    for (std::size_t length = 0; length < whole.size(); ++length) {
        own.store(0, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_FALSE(own.table().get("/page.html")) << "cut to " << length << " bytes";
    }
}

TEST(DamagedStream, CorruptedOrOverlongStreamsGiveNothing) {
    const Bytes page = bytes_of("<!DOCTYPE html><title>t</title><p>" + std::string(500, 'x'));
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
    };
    const Case cases[] = {
        {"a window size only large-window streams may declare", [](Bytes& s) { s[0] = 0x11; }},
        {"every byte 0xFF", [](Bytes& s) { std::ranges::fill(s, 0xFF); }},
        {"bytes after the stream's end", [](Bytes& s) { s.push_back(0); }},
        {"a second copy of the stream after the first",
         [](Bytes& s) {
             const Bytes copy = s;
             s.insert(s.end(), copy.begin(), copy.end());
         }},
    };
    for (const auto& c : cases) {
        OwnTable own({"/index.html"}, {page});
        Bytes stream = own.stored(0);
        c.damage(stream);
        own.store(0, std::move(stream));
        EXPECT_FALSE(own.table().get("/index.html")) << c.what;
    }
}

TEST(OwnAssets, ManyKeysEachFindTheirOwnFileAndNearMissesFindNothing) {
    std::vector<std::string> keys;
    std::vector<Bytes> contents;
    for (int i = 0; i < 400; ++i) {
        keys.push_back("/dir" + std::to_string(i % 7) + "/file-" + std::to_string(i) + ".js");
        contents.push_back(bytes_of("content of " + keys.back()));
    }
    OwnTable own(keys, contents);
    const auto table = own.table();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto found = table.get(keys[i]);
        ASSERT_TRUE(found) << keys[i];
        EXPECT_EQ(*found, contents[i]);
        EXPECT_FALSE(table.get(keys[i].substr(1))) << keys[i];
        auto upper = keys[i];
        std::ranges::transform(upper, upper.begin(), [](char c) { return std::toupper(c); });
        EXPECT_FALSE(table.get(upper)) << upper;
    }
    EXPECT_EQ(table.entries().size(), keys.size());
}

TEST(OwnAssets, EmptyAndLargeFilesDecodeWhole) {
    std::string large;
    for (int i = 0; large.size() < (1u << 18); ++i) large += "line " + std::to_string(i) + "\n";
    OwnTable own({"/empty.txt", "/large.txt"}, {Bytes{}, bytes_of(large)});
    const auto empty = own.table().get("/empty.txt");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    const auto decoded = own.table().get("/large.txt");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, bytes_of(large));
}

TEST(OwnAssets, AnEmptyTableFindsNothing) {
    const windhover::AssetTableData nothing{};
    EXPECT_FALSE(AssetTable(nothing).get("/index.html"));
    EXPECT_FALSE(AssetTable().get("/index.html"));
    EXPECT_TRUE(AssetTable().entries().empty());
}

TEST(OwnAssets, PolicyHashesAreTheGlobalListThenThePagesOwn) {
    const std::string_view global[] = {"'sha256-g1'", "'sha256-g2'"};
    const std::string_view own[] = {"'sha256-p1'"};
    const windhover::PageHashes pages[] = {{"/index.html", own}};
    const windhover::AssetTableData data{.global_hashes = global, .page_hashes = pages};
    const AssetTable table(data);
    EXPECT_EQ(table.csp_hashes("/index.html"),
              (std::vector<std::string_view>{"'sha256-g1'", "'sha256-g2'", "'sha256-p1'"}));
    EXPECT_EQ(table.csp_hashes("/other.html"),
              (std::vector<std::string_view>{"'sha256-g1'", "'sha256-g2'"}));
}

TEST(PerfectHash, DuplicateKeysAreAnError) {
    const std::vector<std::string> keys = {"/a", "/b", "/a"};
    EXPECT_FALSE(codegen::build_perfect_hash(keys));
}

}  // namespace
