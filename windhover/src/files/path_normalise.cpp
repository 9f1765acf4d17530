#include "files/path_normalise.hpp"
#include "windhover/error.hpp"

#include <vector>

#include "files/path_spelling.hpp"

namespace windhover::files {
namespace {

PathError refusal(std::string detail) {
    return {PathError::Kind::refused, std::move(detail)};
}

PathError too_long() {
    return {PathError::Kind::refused,
            "longer than the " + std::to_string(max_path_length) + " bytes a path may have", true};
}

}  // namespace

std::string normalise_absolute(std::string_view absolute) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= absolute.size()) {
        const std::size_t end = std::min(absolute.find('/', start), absolute.size());
        const std::string_view part = absolute.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return "/";
    std::string out;
    out.reserve(absolute.size());
    for (const auto part : parts) {
        out += '/';
        out += part;
    }
    return out;
}

Expected<std::string> resolve_directory(BaseDirectory which, const DirectoryLookup& lookup) {
    auto directory = lookup(which);
    if (!directory) return std::unexpected(std::move(directory.error()));
    const auto spelt = scope_spelling(*directory);
    // A relative answer would make the scope depend on the working directory.
    if (!spelt) {
        const std::u8string text = directory->u8string();
        return platform_error("not an absolute directory: " +
                              std::string(text.begin(), text.end()));
    }
    return normalise_absolute(*spelt);
}

std::expected<std::string, PathError> absolute_path(std::string_view as_given,
                                                    const DirectoryLookup& lookup) {
    if (as_given.size() > max_path_length) return std::unexpected(too_long());
    if (as_given.find('\0') != std::string_view::npos)
        return std::unexpected(refusal("path contains a NUL byte"));
    const std::string forward = with_forward_separators(as_given, system_path_style);
    const std::string_view given = forward;

    std::string combined;
    if (given.starts_with('$')) {
        const std::size_t slash = std::min(given.find('/'), given.size());
        const std::string_view variable = given.substr(0, slash);
        const auto which = base_directory_from_variable(variable);
        if (!which)
            return std::unexpected(refusal("unknown base directory " + std::string(variable)));
        auto directory = resolve_directory(*which, lookup);
        if (!directory)
            return std::unexpected(PathError{
                PathError::Kind::unresolved,
                "failed to resolve " + std::string(variable) + ": " + directory.error().message});
        combined = std::move(*directory);
        combined += given.substr(slash);
    } else if (auto absolute = absolute_spelling(given, system_path_style)) {
        combined = std::move(*absolute);
    } else {
        return std::unexpected(refusal("relative path without a base directory"));
    }

    std::string normal = normalise_absolute(combined);
    if (normal.size() > max_path_length) return std::unexpected(too_long());
    return normal;
}

}  // namespace windhover::files
