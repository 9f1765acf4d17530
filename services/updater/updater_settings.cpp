#include "updater_settings.hpp"

#include <algorithm>
#include <cctype>

#include <windhover/error.hpp>

namespace windhover::updater {
namespace {

// "https://" followed by a host: a plain-text endpoint could be answered by anyone on the way.
bool is_https_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    const bool scheme_matches = std::ranges::equal(
        url.substr(0, scheme.size()), scheme,
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if (!scheme_matches) return false;
    const std::string_view rest = url.substr(scheme.size());
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    return !host.empty() && std::ranges::none_of(host, [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    });
}

}  // namespace

Expected<void> check_settings(const UpdaterSettings& settings) {
    for (const auto& url : settings.endpoints)
        if (!is_https_url(url)) return bad_argument("updater endpoint is not an https URL: " + url);
    if (!settings.endpoints.empty() && settings.pubkey.empty())
        return bad_argument(
            "updater endpoints are configured without a pubkey: updates could not be verified");
    return {};
}

}  // namespace windhover::updater
