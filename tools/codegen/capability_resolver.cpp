#include "capability_resolver.hpp"

#include <algorithm>
#include <utility>

#include "capability_files.hpp"

namespace codegen {
namespace {

struct ExpandedPermission {
    const Manifest* manifest;
    const Permission* permission;
    std::string path;  // the sets it came through, then itself: "fs:default > fs:allow-exists"
};
using Expanded = std::vector<ExpandedPermission>;

// Expands references depth first into the permissions they stand for, in order.
class Expander {
  public:
    explicit Expander(const Catalogue& catalogue) : catalogue_(catalogue) {}

    std::expected<void, std::string> expand(const std::string& reference, const Manifest* owner) {
        const auto colon = reference.rfind(':');
        std::string key = colon == std::string::npos ? "" : reference.substr(0, colon);
        const std::string identifier =
            colon == std::string::npos ? reference : reference.substr(colon + 1);
        if (colon == std::string::npos) {
            if (!owner) return std::unexpected("reference \"" + reference + "\" names no manifest");
            key = owner->key;
        }
        const auto manifest = catalogue_.find(key);
        if (manifest == catalogue_.end())
            return std::unexpected("unknown manifest \"" + key + "\" in reference \"" + reference +
                                   "\"");
        const Manifest& m = manifest->second;
        if (identifier == "default") {
            if (!m.default_set)
                return std::unexpected("manifest \"" + key + "\" has no default set");
            return expand_set(m, *m.default_set);
        }
        if (const auto set = m.sets.find(identifier); set != m.sets.end())
            return expand_set(m, set->second);
        if (const auto permission = m.permissions.find(identifier);
            permission != m.permissions.end()) {
            std::string path;
            for (const auto& set : open_sets_) path += set + " > ";
            expanded_.push_back({&m, &permission->second, path + key + ":" + identifier});
            return {};
        }
        return std::unexpected("unknown permission or set \"" + key + ":" + identifier + "\"");
    }

    [[nodiscard]] const Expanded& expanded() const { return expanded_; }

  private:
    std::expected<void, std::string> expand_set(const Manifest& manifest,
                                                const PermissionSet& set) {
        const std::string name = manifest.key + ":" + set.identifier;
        if (std::ranges::find(open_sets_, name) != open_sets_.end())
            return std::unexpected("permission set \"" + name + "\" contains itself");
        open_sets_.push_back(name);
        for (const auto& member : set.members) {
            if (auto ok = expand(member, &manifest); !ok) return ok;
        }
        open_sets_.pop_back();
        return {};
    }

    const Catalogue& catalogue_;
    Expanded expanded_;
    Strings open_sets_;  // the sets being expanded, to catch one that contains itself
};

bool names_platform(const std::optional<Strings>& platforms, std::string_view target) {
    return !platforms || std::ranges::find(*platforms, target) != platforms->end();
}

std::string service_name(const std::string& manifest_key) {
    constexpr std::string_view core = "core:";
    return manifest_key.starts_with(core) ? manifest_key.substr(core.size()) : manifest_key;
}

// The grants one permission gives under each of its commands: one per context the capability
// grants (its own content, then each remote address).
std::vector<ResolvedGrant> grants_of(const Capability& capability,
                                     std::optional<std::uint64_t> scope, const std::string& path) {
    std::vector<ResolvedGrant> grants;
    const ResolvedGrant local{.windows = capability.windows,
                              .webviews = capability.webviews,
                              .scope = scope,
                              .granted_by = capability.identifier + ": " + path};
    if (capability.local) grants.push_back(local);
    for (const auto& url : capability.remote_urls) {
        auto remote = local;
        remote.remote = true;
        remote.remote_url = url;
        grants.push_back(std::move(remote));
    }
    return grants;
}

void append(ResolvedScope& scope, const Permission& permission) {
    for (const auto& entry : permission.scope_allow.value_or(JsonList{}))
        scope.allow.push_back(entry);
    for (const auto& entry : permission.scope_deny.value_or(JsonList{}))
        scope.deny.push_back(entry);
}

}  // namespace

std::string full_command_name(const std::string& manifest_key, const std::string& command) {
    return "plugin:" + service_name(manifest_key) + "|" + command;
}

std::expected<ResolvedCapabilities, std::string> resolve(
    Catalogue catalogue, const std::vector<Capability>& capabilities,
    std::string_view target_platform) {
    ResolvedCapabilities out;
    for (const auto& capability : capabilities) {
        if (!names_platform(capability.platforms, target_platform)) continue;
        Expander expander(catalogue);
        for (const auto& reference : capability.permissions) {
            if (auto ok = expander.expand(reference, nullptr); !ok)
                return std::unexpected("capability \"" + capability.identifier +
                                       "\": " + ok.error());
        }
        for (const auto& [manifest, permission, path] : expander.expanded()) {
            if (!names_platform(permission->platforms, target_platform)) continue;
            const bool has_scope = permission->scope_allow || permission->scope_deny;
            if (permission->allow.empty() && permission->deny.empty()) {
                if (has_scope) append(out.global_scopes[service_name(manifest->key)], *permission);
                continue;
            }
            std::optional<std::uint64_t> scope;
            if (has_scope) {
                scope = out.command_scopes.size();
                append(out.command_scopes[*scope], *permission);
            }
            const auto grants = grants_of(capability, scope, path);
            for (const auto& [commands, table] : {std::pair{&permission->allow, &out.allowed},
                                                  std::pair{&permission->deny, &out.denied}}) {
                for (const auto& command : *commands) {
                    auto& list = (*table)[full_command_name(manifest->key, command)];
                    list.insert(list.end(), grants.begin(), grants.end());
                }
            }
        }
    }
    out.catalogue = std::move(catalogue);
    return out;
}

std::expected<ResolvedCapabilities, std::string> resolve_files(const CapabilityInputs& inputs) {
    Catalogue catalogue;
    for (const auto& file : inputs.manifest_files) {
        auto manifest = load_manifest(file);
        if (!manifest) return std::unexpected(manifest.error());
        const std::string key = manifest->key;
        if (!catalogue.emplace(key, std::move(*manifest)).second)
            return std::unexpected(file.string() + ": manifest \"" + key + "\" defined twice");
    }
    std::vector<Capability> capabilities;
    for (const auto& file : inputs.capability_files) {
        auto capability = load_capability(file);
        if (!capability) return std::unexpected(capability.error());
        capabilities.push_back(std::move(*capability));
    }
    return resolve(std::move(catalogue), capabilities, inputs.target_platform);
}

}  // namespace codegen
