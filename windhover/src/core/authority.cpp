#include "windhover/authority.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "windhover/capability_data.hpp"

namespace windhover {
namespace {

// Command names are fixed when the table is built and differ in their service and command parts,
// so three eight-byte samples (after the common "plugin:" prefix, the middle, the end) and the
// length tell them apart at a fraction of a full-string hash. A clash costs only a longer probe:
// every candidate is still compared whole.
std::uint64_t name_hash(std::string_view name) {
    const auto load = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + at, sizeof word);
        return word;
    };
    std::uint64_t h = name.size() * 0x9e3779b97f4a7c15ull;
    if (name.size() >= 8) {
        const std::size_t last = name.size() - 8;
        h ^= load(std::min<std::size_t>(7, last)) * 0xbf58476d1ce4e5b9ull;
        h ^= load(last / 2) * 0x94d049bb133111ebull;
        h ^= load(last) * 0xd6e8feb86659fd93ull;
    } else {
        for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    return h ^ (h >> 32);
}

std::expected<std::vector<Glob>, std::string> compile_all(TextList patterns,
                                                          std::string_view command) {
    std::vector<Glob> out;
    out.reserve(patterns.size());
    for (const auto pattern : patterns) {
        auto glob = Glob::compile(pattern);
        if (!glob)
            return std::unexpected("label pattern of " + std::string(command) + ": " +
                                   glob.error());
        out.push_back(std::move(*glob));
    }
    return out;
}

std::expected<Grant, std::string> build_grant(const GrantSource& source, std::string_view command) {
    Grant grant{.origin = source.origin, .scope = source.scope, .granted_by = source.granted_by};
    if (source.origin == Origin::remote) {
        auto url = Glob::compile(source.remote_url);
        if (!url)
            return std::unexpected("remote address pattern of " + std::string(command) + ": " +
                                   url.error());
        grant.remote_url = std::move(*url);
    }
    auto windows = compile_all(source.windows, command);
    if (!windows) return std::unexpected(windows.error());
    auto webviews = compile_all(source.webviews, command);
    if (!webviews) return std::unexpected(webviews.error());
    grant.windows = std::move(*windows);
    grant.webviews = std::move(*webviews);
    return grant;
}

// Gathers the grants under each name (a name listed twice keeps the grants of both, in order),
// compiling their patterns.
std::expected<std::map<std::string_view, std::vector<Grant>>, std::string> compile_table(
    std::span<const CommandGrants> source) {
    std::map<std::string_view, std::vector<Grant>> by_name;
    for (const auto& entry : source) {
        auto& grants = by_name[entry.command];
        for (const auto& grant : entry.grants) {
            auto built = build_grant(grant, entry.command);
            if (!built) return std::unexpected(built.error());
            grants.push_back(std::move(*built));
        }
    }
    return by_name;
}

std::expected<std::vector<nlohmann::json>, std::string> parse_all(TextList texts) {
    std::vector<nlohmann::json> out;
    for (const auto text : texts) {
        auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded())
            return std::unexpected("scope entry is not valid JSON: " + std::string(text));
        out.push_back(std::move(value));
    }
    return out;
}

std::expected<Scope, std::string> build_scope(const ScopeSource& source) {
    auto allow = parse_all(source.allow);
    if (!allow) return std::unexpected(allow.error());
    auto deny = parse_all(source.deny);
    if (!deny) return std::unexpected(deny.error());
    return Scope{std::move(*allow), std::move(*deny)};
}

bool any_matches(const std::vector<Glob>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [&](const Glob& p) { return p.matches(label); });
}

bool grant_matches(const Grant& grant, const Caller& caller) {
    if (grant.origin != caller.origin) return false;
    if (grant.origin == Origin::remote &&
        !(grant.remote_url && grant.remote_url->matches(caller.url)))
        return false;
    return any_matches(grant.windows, caller.window) || any_matches(grant.webviews, caller.webview);
}

std::unexpected<std::string> refusal(std::string_view command) {
    return std::unexpected("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace

Authority::CommandTable::CommandTable(
    const std::map<std::string_view, std::vector<Grant>>& by_name) {
    slots_.resize(std::bit_ceil(std::max<std::size_t>(4 * by_name.size(), 1)));
    const std::size_t mask = slots_.size() - 1;
    for (const auto& [name, grants] : by_name) {
        const std::uint64_t hash = name_hash(name);
        std::size_t i = hash & mask;
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = {.hash = hash,
                     .name = name,
                     .first = static_cast<std::uint32_t>(grants_.size()),
                     .count = static_cast<std::uint32_t>(grants.size()),
                     .used = true};
        grants_.insert(grants_.end(), grants.begin(), grants.end());
    }
}

std::optional<std::span<const Grant>> Authority::CommandTable::find(std::string_view name) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint64_t hash = name_hash(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i].used; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.hash == hash && slot.name == name)
            return std::span<const Grant>(grants_).subspan(slot.first, slot.count);
    }
    return std::nullopt;
}

std::expected<Authority, std::string> Authority::build(const CapabilityData& data) {
    Authority authority;
    authority.data_ = &data;
    auto allowed = compile_table(data.allowed);
    if (!allowed) return std::unexpected(allowed.error());
    auto denied = compile_table(data.denied);
    if (!denied) return std::unexpected(denied.error());
    authority.allowed_ = CommandTable(*allowed);
    authority.denied_ = CommandTable(*denied);
    for (const auto& entry : data.command_scopes) {
        auto scope = build_scope(entry.scope);
        if (!scope) return std::unexpected(scope.error());
        authority.command_scopes_.emplace(entry.key, std::move(*scope));
    }
    for (const auto& entry : data.global_scopes) {
        auto scope = build_scope(entry.scope);
        if (!scope) return std::unexpected(scope.error());
        authority.global_scopes_.emplace(std::string(entry.service), std::move(*scope));
    }
    return authority;
}

std::expected<std::vector<const Grant*>, std::string> Authority::authorize_call(
    std::string_view command, const Caller& caller) const {
    if (command == channel_fetch) return std::vector<const Grant*>{};

    // A matching deny wins over any allow, so it is asked first.
    if (!denied_.empty()) {
        if (const auto denied = denied_.find(command)) {
            if (std::ranges::any_of(*denied,
                                    [&](const Grant& g) { return grant_matches(g, caller); }))
                return refusal(command);
        }
    }

    const auto allowed = allowed_.find(command);
    if (!allowed) return refusal(command);
    std::vector<const Grant*> matching;
    for (const auto& grant : *allowed) {
        if (grant_matches(grant, caller)) matching.push_back(&grant);
    }
    if (matching.empty()) return refusal(command);
    return matching;
}

const Scope* Authority::service_scope(std::string_view service) const {
    const auto it = global_scopes_.find(service);
    return it == global_scopes_.end() ? nullptr : &it->second;
}

const Scope* Authority::command_scope(std::uint64_t key) const {
    const auto it = command_scopes_.find(key);
    return it == command_scopes_.end() ? nullptr : &it->second;
}

}  // namespace windhover
