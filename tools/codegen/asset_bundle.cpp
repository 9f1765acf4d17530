/*
 * Turns a folder of front-end files into C++ source text that defines a constexpr lookup table.
 * Data runs one way: collect_assets reads and compresses the files into AssetFile records, and
 * emit_asset_table prints those records in the order that build_perfect_hash gives. No state is
 * kept between calls. Failures come back as message strings in std::expected, and the first one
 * ends the work with no partial result.
 */
#include "asset_bundle.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "cpp_literal.hpp"
#include "perfect_hash.hpp"

namespace codegen {
namespace fs = std::filesystem;

namespace {

constexpr int brotli_window_bits = 22;

std::expected<std::vector<std::uint8_t>, std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + path.string());
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    // Reaching the end of the file sets only eofbit and failbit, so bad() singles out a real read
    // error from a normal finish.
    if (in.bad()) return std::unexpected("cannot read " + path.string());
    return bytes;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(
    std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
    // Goes in as the room available in the buffer and comes back as the number of bytes written,
    // which the resize below trims to.
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, brotli_window_bits, BROTLI_MODE_GENERIC,
                               bytes.size(), bytes.data(), &size, out.data()))
        return std::unexpected("Brotli compression failed");
    out.resize(size);
    return out;
}

std::expected<std::vector<AssetFile>, std::string> collect_assets(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return std::unexpected("the front-end folder " + folder.string() + " is not a directory");

    std::vector<AssetFile> files;
    // Passing the error code makes a failed listing end the loop instead of throwing. It is
    // checked before the empty test, so a failure is not reported as a folder without files.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const auto bytes = read_file(it->path());
        if (!bytes) return std::unexpected(bytes.error());
        auto brotli = brotli_compress(*bytes);
        if (!brotli) return std::unexpected(brotli.error() + " for " + it->path().string());
        // With folder "dist", the file "dist/css/a.css" gets the key "/css/a.css"; generic_string
        // gives forward slashes on Windows too.
        files.push_back(
            {"/" + it->path().lexically_relative(folder).generic_string(), std::move(*brotli)});
    }
    if (error) return std::unexpected("cannot list " + folder.string() + ": " + error.message());
    if (files.empty())
        return std::unexpected("the front-end folder " + folder.string() + " holds no file");
    // Directory iteration order is unspecified, so sorting keeps the list the same for the same
    // files.
    std::ranges::sort(files, {}, &AssetFile::key);
    return files;
}

std::expected<std::string, std::string> emit_asset_table(const std::vector<AssetFile>& files,
                                                         const std::string& name) {
    // With no file the generated arrays would have empty initializers, which C++ rejects for
    // arrays of unknown bound.
    if (files.empty()) return std::unexpected("an asset table needs at least one file");
    std::vector<std::string> keys;
    for (const auto& file : files) keys.push_back(file.key);
    const auto index = build_perfect_hash(keys);
    if (!index) return std::unexpected(index.error());

    std::string out;
    std::string entries;
    // Entries follow the hash order, not the key order: if order is {2, 0, 1} and name is
    // "assets", assets_0 holds the bytes of files[2] and is the first entry. Byte arrays go
    // straight to the output while entries collect apart, because each array must be declared
    // before the table that names it.
    for (std::size_t position = 0; position < index->order.size(); ++position) {
        const auto& file = files[index->order[position]];
        const auto bytes = name + "_" + std::to_string(position);
        out += byte_array(bytes, file.brotli);
        entries += "\n    {" + string_literal(file.key) + ", " + bytes + "},";
    }
    out += "constexpr windhover::AssetEntry " + name + "_entries[] = {" + entries + "\n};\n";

    std::string displacement;
    for (const auto d : index->displacement) displacement += "\n    " + std::to_string(d) + "u,";
    out += "constexpr std::uint32_t " + name + "_displacement[] = {" + displacement + "\n};\n";

    out += "constexpr windhover::AssetTableData " + name + " = {\n" + "    .entries = " + name +
           "_entries,\n" + "    .index = {.hash_seed = " + std::to_string(index->seed) +
           "u, .displacement = " + name + "_displacement},\n" +
           // No content security policy is set, so no page carries script or style hashes.
           "    .global_hashes = {},\n" + "    .page_hashes = {},\n" + "};\n";
    return out;
}

}  // namespace codegen
