#pragma once
// The capability files and permission manifests as the build step reads them, and the tables
// they resolve to. Ordered maps throughout: the generated tables keep byte order of their keys.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace codegen {

using Strings = std::vector<std::string>;
using JsonList = std::vector<nlohmann::json>;

struct Permission {
    std::string identifier{};
    Strings allow{};  // command names
    Strings deny{};
    std::optional<JsonList> scope_allow{};
    std::optional<JsonList> scope_deny{};
    std::optional<Strings> platforms{};  // absent: every platform
};

struct PermissionSet {
    std::string identifier{};
    std::string description{};
    Strings members{};  // references; a bare identifier belongs to the set's own manifest
};

struct Manifest {
    std::string key{};  // "core:window", "fs", ...
    Strings commands{};
    std::optional<PermissionSet> default_set{};
    std::map<std::string, PermissionSet> sets{};
    std::map<std::string, Permission> permissions{};
};

using Catalogue = std::map<std::string, Manifest>;

struct Capability {
    std::string identifier{};
    Strings windows{};   // label patterns
    Strings webviews{};  // label patterns
    bool local = true;
    Strings remote_urls{};               // address patterns of remote content granted the same
    Strings permissions{};               // references "<manifest>:<identifier>"
    std::optional<Strings> platforms{};  // absent: every platform
};

struct ResolvedGrant {
    bool remote = false;
    std::string remote_url{};
    Strings windows{};
    Strings webviews{};
    std::optional<std::uint64_t> scope{};
    // How the capability came to grant it: "<capability>: <set> > ... > <permission>", each
    // as "<manifest>:<identifier>". Told to whoever audits a decision; it decides nothing.
    std::string granted_by{};

    // Two grants are the same when they decide the same calls, whichever way they came.
    friend bool operator==(const ResolvedGrant& a, const ResolvedGrant& b) {
        return a.remote == b.remote && a.remote_url == b.remote_url && a.windows == b.windows &&
               a.webviews == b.webviews && a.scope == b.scope;
    }
};

struct ResolvedScope {
    JsonList allow{};
    JsonList deny{};
};

using CommandTable = std::map<std::string, std::vector<ResolvedGrant>>;

struct ResolvedCapabilities {
    Catalogue catalogue{};
    CommandTable allowed{};
    CommandTable denied{};
    std::map<std::uint64_t, ResolvedScope> command_scopes{};
    std::map<std::string, ResolvedScope> global_scopes{};  // by service name
};

// "plugin:" + the manifest key without a leading "core:" + "|" + command.
[[nodiscard]] std::string full_command_name(const std::string& manifest_key,
                                            const std::string& command);

}  // namespace codegen
