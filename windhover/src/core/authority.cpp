#include "windhover/authority.hpp"
#include "windhover/error.hpp"

#include <algorithm>

#include "core/grant_table.hpp"
#include "windhover/capability_data.hpp"

namespace windhover {
namespace {

Expected<std::vector<Glob>> compile_all(TextList patterns, std::string_view command) {
    std::vector<Glob> out;
    out.reserve(patterns.size());
    for (const auto pattern : patterns) {
        auto glob = Glob::compile(pattern);
        if (!glob)
            return internal_error("label pattern of " + std::string(command) + ": " +
                                  glob.error().message);
        out.push_back(std::move(*glob));
    }
    return out;
}

Expected<Grant> build_grant(const GrantSource& source, std::string_view command) {
    Grant grant{.origin = source.origin, .scope = source.scope, .granted_by = source.granted_by};
    if (source.origin == Origin::remote) {
        auto url = Glob::compile(source.remote_url);
        if (!url)
            return internal_error("remote address pattern of " + std::string(command) + ": " +
                                  url.error().message);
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
Expected<std::map<std::string_view, std::vector<Grant>>> compile_table(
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

Expected<std::vector<nlohmann::json>> parse_all(TextList texts) {
    std::vector<nlohmann::json> out;
    for (const auto text : texts) {
        auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded())
            return internal_error("scope entry is not valid JSON: " + std::string(text));
        out.push_back(std::move(value));
    }
    return out;
}

Expected<Scope> build_scope(const ScopeSource& source) {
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

}  // namespace

std::unexpected<Error> not_allowed(std::string_view command) {
    return refused("Command " + std::string(command) + " not allowed by ACL");
}

struct Authority::Tables {
    GrantTable allowed;
    GrantTable denied;
    std::map<std::uint64_t, Scope> command_scopes;
    std::map<std::string, Scope, std::less<>> global_scopes;
};

Expected<Authority> Authority::build(const CapabilityData& data) {
    auto allowed = compile_table(data.allowed);
    if (!allowed) return std::unexpected(allowed.error());
    auto denied = compile_table(data.denied);
    if (!denied) return std::unexpected(denied.error());
    auto tables = std::make_shared<Tables>(Tables{.allowed = GrantTable(*allowed),
                                                  .denied = GrantTable(*denied),
                                                  .command_scopes = {},
                                                  .global_scopes = {}});
    for (const auto& entry : data.command_scopes) {
        auto scope = build_scope(entry.scope);
        if (!scope) return std::unexpected(scope.error());
        tables->command_scopes.emplace(entry.key, std::move(*scope));
    }
    for (const auto& entry : data.global_scopes) {
        auto scope = build_scope(entry.scope);
        if (!scope) return std::unexpected(scope.error());
        tables->global_scopes.emplace(std::string(entry.service), std::move(*scope));
    }
    Authority authority;
    authority.data_ = &data;
    authority.tables_ = std::move(tables);
    return authority;
}

Expected<std::vector<const Grant*>> Authority::authorize_call(std::string_view command,
                                                              const Caller& caller) const {
    if (command == channel_fetch) return std::vector<const Grant*>{};
    if (!tables_) return not_allowed(command);

    // A matching deny wins over any allow, so it is asked first.
    if (!tables_->denied.empty()) {
        if (const auto denied = tables_->denied.find(command)) {
            if (std::ranges::any_of(*denied,
                                    [&](const Grant& g) { return grant_matches(g, caller); }))
                return not_allowed(command);
        }
    }

    const auto allowed = tables_->allowed.find(command);
    if (!allowed) return not_allowed(command);
    std::vector<const Grant*> matching;
    for (const auto& grant : *allowed) {
        if (grant_matches(grant, caller)) matching.push_back(&grant);
    }
    if (matching.empty()) return not_allowed(command);
    return matching;
}

const Scope* Authority::service_scope(std::string_view service) const {
    if (!tables_) return nullptr;
    const auto it = tables_->global_scopes.find(service);
    return it == tables_->global_scopes.end() ? nullptr : &it->second;
}

const Scope* Authority::command_scope(std::uint64_t key) const {
    if (!tables_) return nullptr;
    const auto it = tables_->command_scopes.find(key);
    return it == tables_->command_scopes.end() ? nullptr : &it->second;
}

}  // namespace windhover
