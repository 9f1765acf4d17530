#include "updater_settings.hpp"

#include <algorithm>
#include <cctype>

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

std::unexpected<std::string> error(std::string text) {
    return std::unexpected(std::move(text));
}

}  // namespace

std::expected<UpdaterSettings, std::string> read_settings(
    const std::optional<nlohmann::json>& settings) {
    UpdaterSettings result;
    if (!settings || settings->is_null()) return result;
    if (!settings->is_object()) return error("updater settings must be an object");

    if (const auto endpoints = settings->find("endpoints"); endpoints != settings->end()) {
        if (!endpoints->is_array())
            return error("updater setting endpoints must be a list of URLs");
        for (const auto& endpoint : *endpoints) {
            if (!endpoint.is_string())
                return error("updater setting endpoints must be a list of URLs");
            const auto& url = endpoint.get_ref<const std::string&>();
            if (!is_https_url(url)) return error("updater endpoint is not an https URL: " + url);
            result.endpoints.push_back(url);
        }
    }
    if (const auto pubkey = settings->find("pubkey"); pubkey != settings->end()) {
        if (!pubkey->is_string()) return error("updater setting pubkey must be a string");
        if (!pubkey->get_ref<const std::string&>().empty())
            result.pubkey = pubkey->get<std::string>();
    }
    if (!result.endpoints.empty() && !result.pubkey)
        return error(
            "updater endpoints are configured without a pubkey: updates could not be verified");
    return result;
}

}  // namespace windhover::updater
