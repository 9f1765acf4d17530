#include "path_check.hpp"

#include <algorithm>

namespace windhover::fs {

std::vector<const Scope*> scopes_for(const Authority& authority, const Call& call) {
    std::vector<const Scope*> scopes;
    for (const Grant* grant : call.grants)
        if (grant != nullptr && grant->scope)
            if (const Scope* scope = authority.command_scope(*grant->scope))
                scopes.push_back(scope);
    if (const Scope* scope = authority.service_scope("fs")) scopes.push_back(scope);
    return scopes;
}

DirectoryLookup directories_of(const Host& host) {
    return [&host](BaseDirectory which) { return host.directory(which); };
}

std::expected<Beneath, std::string> check_path(std::string_view given,
                                               std::span<const Scope* const> scopes,
                                               const DirectoryLookup& lookup) {
    const auto forbidden = [&] { return std::unexpected("forbidden path: " + std::string(given)); };
    auto absolute = absolute_path(given, lookup);
    if (!absolute) {
        if (absolute.error().kind == PathError::Kind::refused) return forbidden();
        return std::unexpected(std::move(absolute.error().detail));
    }
    auto beneath = match_scope(*absolute, scopes, lookup);
    if (!beneath) return forbidden();
    return std::move(*beneath);
}

std::expected<Target, std::string> target_of(const Host& host, const Call& call) {
    const auto it = call.args.find("path");
    if (it == call.args.end() || !it->is_string())
        return std::unexpected(std::string("invalid argument path: expected a string"));
    std::string shown = it->get<std::string>();
    const auto scopes = scopes_for(host.context().capabilities, call);
    auto where = check_path(shown, scopes, directories_of(host));
    if (!where) return std::unexpected(std::move(where.error()));
    const bool some_denied = std::ranges::any_of(
        scopes, [](const Scope* scope) { return scope != nullptr && !scope->deny.empty(); });
    return Target{std::move(shown), std::move(*where), some_denied};
}

}  // namespace windhover::fs
