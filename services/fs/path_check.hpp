#pragma once
// The check every path argument of an fs call passes before anything is touched: made
// absolute, normalised, then held to the scopes of the grants that let the call through and
// the service's own scope.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <windhover/host.hpp>
#include <windhover/service.hpp>

#include "path_scope.hpp"

namespace windhover::fs {

// The scopes that apply to `call`: each matching grant's command scope, then the service's.
[[nodiscard]] std::vector<const Scope*> scopes_for(const Authority& authority, const Call& call);

[[nodiscard]] DirectoryLookup directories_of(const Host& host);

// Where `given` may be opened from, or the error to answer: "forbidden path: " + `given` for a
// path the scope does not let through.
[[nodiscard]] std::expected<Beneath, std::string> check_path(std::string_view given,
                                                             std::span<const Scope* const> scopes,
                                                             const DirectoryLookup& lookup);

// A call's checked `path` argument: as page script wrote it (for messages), and where it lies.
struct Target {
    std::string shown;
    Beneath where;
    bool some_denied = false;  // the call's scopes hold deny entries
};

// Reads the call's "path" argument and checks it against the call's scopes.
[[nodiscard]] std::expected<Target, std::string> target_of(const Host& host, const Call& call);

}  // namespace windhover::fs
