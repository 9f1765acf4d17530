#pragma once
// The capability set as the build step writes it: constant tables of borrowed text, resolved
// from the capability files and the permission manifests when the executable is built. The
// Authority is built from them at start-up; nothing here is ever written at run time.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "windhover/authority.hpp"

namespace windhover {

using TextList = std::span<const std::string_view>;

// --- The permission catalogue, as the manifests describe it -------------------------------

struct PermissionSource {
    std::string_view identifier{};
    TextList allow_commands{};
    TextList deny_commands{};
    std::optional<TextList> scope_allow{};  // JSON texts
    std::optional<TextList> scope_deny{};   // JSON texts
    std::optional<TextList> platforms{};    // absent: every platform
};

// A member is a permission reference: "<manifest>:<identifier>", or a bare identifier of the
// set's own manifest.
struct PermissionSetSource {
    std::string_view identifier{};
    std::string_view description{};
    TextList members{};
};

struct ManifestSource {
    std::string_view key{};  // "core:window", "fs", ...
    std::optional<PermissionSetSource> default_set{};
    std::span<const PermissionSetSource> sets{};      // ordered by identifier
    std::span<const PermissionSource> permissions{};  // ordered by identifier
};

// --- The resolved tables --------------------------------------------------------------------

struct GrantSource {
    Origin origin = Origin::local;
    std::string_view remote_url{};  // the address pattern of a remote grant
    TextList windows{};
    TextList webviews{};
    std::optional<std::uint64_t> scope{};
    // How the capability came to grant it: "<capability>: <set> > ... > <permission>".
    std::string_view granted_by{};
};

struct CommandGrants {
    std::string_view command{};  // full name, "plugin:<service>|<command>"
    std::span<const GrantSource> grants{};
};

struct ScopeSource {
    TextList allow{};  // JSON texts
    TextList deny{};
};

struct CommandScopeSource {
    std::uint64_t key = 0;
    ScopeSource scope{};
};

struct ServiceScopeSource {
    std::string_view service{};
    ScopeSource scope{};
};

struct CapabilityData {
    std::span<const ManifestSource> catalogue{};           // ordered by key
    std::span<const CommandGrants> allowed{};              // ordered by command name
    std::span<const CommandGrants> denied{};               // ordered by command name
    std::span<const CommandScopeSource> command_scopes{};  // ordered by key
    std::span<const ServiceScopeSource> global_scopes{};   // ordered by service name
};

}  // namespace windhover
