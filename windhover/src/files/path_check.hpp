#pragma once
// The check every path argument passes before anything is touched: made absolute, normalised,
// then held to the scopes of the grants that let the call through and the "fs" service scope.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <windhover/host.hpp>
#include <windhover/scoped_files.hpp>

#include "files/path_scope.hpp"
#include "windhover/error.hpp"

namespace windhover::files {

// The scopes a call is held to: each grant's command scope, then the service's.
[[nodiscard]] std::vector<const Scope*> scopes_for(const Authority& authority,
                                                   std::span<const Grant* const> grants);

[[nodiscard]] DirectoryLookup directories_of(const Host& host);

// Where `given` may be opened from, or the error to answer: "forbidden path: " + `given` for a
// path the scope does not let through.
[[nodiscard]] Expected<Beneath> check_path(std::string_view given,
                                           std::span<const Scope* const> scopes,
                                           const DirectoryLookup& lookup);

// Some of the scopes hold deny entries.
[[nodiscard]] bool some_denied(std::span<const Scope* const> scopes);

}  // namespace windhover::files
