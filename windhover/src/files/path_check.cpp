#include "files/path_check.hpp"

#include <algorithm>

#include <windhover/service.hpp>

namespace windhover::files {
namespace {

// The service whose scope every file access is held to, whichever service asks.
constexpr std::string_view scope_service = "fs";

}  // namespace

std::vector<const Scope*> scopes_for(const Authority& authority,
                                     std::span<const Grant* const> grants) {
    std::vector<const Scope*> scopes;
    for (const Grant* grant : grants)
        if (grant != nullptr && grant->scope)
            if (const Scope* scope = authority.command_scope(*grant->scope))
                scopes.push_back(scope);
    if (const Scope* scope = authority.service_scope(scope_service)) scopes.push_back(scope);
    return scopes;
}

DirectoryLookup directories_of(const Host& host) {
    return [&host](BaseDirectory which) { return host.directory(which); };
}

Expected<Beneath> check_path(std::string_view given, std::span<const Scope* const> scopes,
                             const DirectoryLookup& lookup) {
    const auto forbidden = [&] { return refused("forbidden path: " + std::string(given)); };
    auto absolute = absolute_path(given, lookup);
    if (!absolute) {
        const auto& refusal = absolute.error();
        if (refusal.kind == PathError::Kind::refused && refusal.told)
            return refused("forbidden path: " + std::string(given) + " (" + refusal.detail + ")");
        if (refusal.kind == PathError::Kind::refused) return forbidden();
        return platform_error(std::move(absolute.error().detail));
    }
    auto beneath = match_scope(*absolute, scopes, lookup);
    if (!beneath) return forbidden();
    return std::move(*beneath);
}

bool some_denied(std::span<const Scope* const> scopes) {
    return std::ranges::any_of(
        scopes, [](const Scope* scope) { return scope != nullptr && !scope->deny.empty(); });
}

Expected<ScopedPath> resolve_path(const Host& host, const Call& call, std::string_view path) {
    std::string shown(path);
    auto scopes = scopes_for(host.context().capabilities, call.grants);
    auto where = check_path(shown, scopes, directories_of(host));
    if (!where) return std::unexpected(std::move(where.error()));
    return ScopedPath(std::move(shown), std::move(where->base), std::move(where->relative),
                      std::move(scopes));
}

PathJudgement judge_path(const Authority& authority, std::span<const Grant* const> grants,
                         const DirectoryLookup& lookup, std::string_view given) {
    auto absolute = absolute_path(given, lookup);
    if (!absolute) return {.absolute = platform_error(std::move(absolute.error().detail))};
    const auto scopes = scopes_for(authority, grants);
    const auto decision = decide_scope(*absolute, scopes, lookup);
    PathJudgement judgement{.absolute = std::move(*absolute),
                            .allowed = decision.beneath.has_value()};
    if (const auto& entry = decision.where) {
        const bool deny = entry->list == ScopeEntry::List::deny;
        const auto& list = deny ? entry->scope->deny : entry->scope->allow;
        judgement.decided_by = PathJudgement::Entry{
            .deny = deny,
            .index = entry->index,
            .written = &list[entry->index],
            .service_scope = entry->scope == authority.service_scope(scope_service)};
    }
    return judgement;
}

}  // namespace windhover::files
