#include "output_file.hpp"

#include <fstream>
#include <iterator>

namespace codegen {
namespace fs = std::filesystem;

std::expected<Written, std::string> write_if_changed(const fs::path& path, std::string_view text) {
    if (std::ifstream in{path, std::ios::binary}) {
        const std::string current{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
        if (current == text) return Written::unchanged;
    }

    std::error_code error;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
    if (error)
        return std::unexpected("cannot create " + path.parent_path().string() + ": " +
                               error.message());

    auto temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            return std::unexpected("cannot write " + temporary.string());
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return std::unexpected("cannot replace " + path.string() + ": " + error.message());
    }
    return Written::changed;
}

}  // namespace codegen
