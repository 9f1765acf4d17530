#pragma once
// The front-end folder as the asset table: every file under "/" + its path inside the folder,
// each one complete Brotli stream.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace codegen {

struct AssetFile {
    std::string key;  // "/" + path inside the folder, "/" as separator
    std::vector<std::uint8_t> brotli;
};

// Best compression with a 22-bit window (the stream's first byte is then 0x1B) and no custom
// dictionary, so any conforming decoder reads it.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(
    std::span<const std::uint8_t> bytes);

// Every regular file below `folder`, compressed, in key order. A missing or empty folder is an
// error, as an application without a page cannot show anything.
[[nodiscard]] std::expected<std::vector<AssetFile>, std::string> collect_assets(
    const std::filesystem::path& folder);

// The definitions ending in "constexpr windhover::AssetTableData <name> = {...};".
[[nodiscard]] std::expected<std::string, std::string> emit_asset_table(
    const std::vector<AssetFile>& files, const std::string& name);

}  // namespace codegen
