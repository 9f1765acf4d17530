#include "capability_files.hpp"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>

namespace codegen {
namespace {

using nlohmann::json;

template <class T>
using Result = std::expected<T, std::string>;

// Reads one JSON object strictly; every message says which file and which key.
class ObjectReader {
  public:
    ObjectReader(const json& object, std::string where)
        : object_(object), where_(std::move(where)) {}

    [[nodiscard]] Result<void> only(std::initializer_list<std::string_view> known) const {
        if (!object_.is_object()) return fail("", "an object");
        for (const auto& [key, value] : object_.items()) {
            if (std::ranges::find(known, std::string_view(key)) == known.end())
                return std::unexpected(where_ + ": unknown key \"" + key + "\"");
        }
        return {};
    }

    [[nodiscard]] Result<std::optional<std::string>> text(std::string_view key) const {
        const auto* value = find(key);
        if (!value) return std::nullopt;
        if (!value->is_string()) return fail(key, "a string");
        return value->get<std::string>();
    }

    [[nodiscard]] Result<std::optional<bool>> flag(std::string_view key) const {
        const auto* value = find(key);
        if (!value) return std::nullopt;
        if (!value->is_boolean()) return fail(key, "true or false");
        return value->get<bool>();
    }

    [[nodiscard]] Result<std::optional<Strings>> strings(std::string_view key) const {
        const auto* value = find(key);
        if (!value) return std::nullopt;
        if (!value->is_array()) return fail(key, "a list of strings");
        Strings out;
        for (const auto& item : *value) {
            if (!item.is_string()) return fail(key, "a list of strings");
            out.push_back(item.get<std::string>());
        }
        return out;
    }

    [[nodiscard]] Result<std::optional<JsonList>> values(std::string_view key) const {
        const auto* value = find(key);
        if (!value) return std::nullopt;
        if (!value->is_array()) return fail(key, "a list");
        return JsonList(value->begin(), value->end());
    }

    [[nodiscard]] Result<std::optional<ObjectReader>> object(std::string_view key) const {
        const auto* value = find(key);
        if (!value) return std::nullopt;
        if (!value->is_object()) return fail(key, "an object");
        return ObjectReader(*value, where_ + " \"" + std::string(key) + "\"");
    }

    // Each element of a list of objects, as a reader of its own.
    [[nodiscard]] Result<std::vector<ObjectReader>> objects(std::string_view key) const {
        std::vector<ObjectReader> out;
        const auto* value = find(key);
        if (!value) return out;
        if (!value->is_array()) return fail(key, "a list of objects");
        for (std::size_t i = 0; i < value->size(); ++i) {
            out.emplace_back((*value)[i],
                             where_ + " \"" + std::string(key) + "\"[" + std::to_string(i) + "]");
        }
        return out;
    }

    template <class T>
    [[nodiscard]] Result<T> required(Result<std::optional<T>> value, std::string_view key) const {
        if (!value) return std::unexpected(value.error());
        if (!*value) return std::unexpected(where_ + ": missing \"" + std::string(key) + "\"");
        return std::move(**value);
    }

    [[nodiscard]] const std::string& where() const { return where_; }

  private:
    [[nodiscard]] const json* find(std::string_view key) const {
        const auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }
    [[nodiscard]] std::unexpected<std::string> fail(std::string_view key,
                                                    std::string_view expected) const {
        const std::string what = key.empty() ? "" : " \"" + std::string(key) + "\"";
        return std::unexpected(where_ + what + ": expected " + std::string(expected));
    }

    const json& object_;
    std::string where_;
};

// The first error among several reads, so one check follows a group of them.
template <class... R>
std::optional<std::string> first_error(const R&... results) {
    std::optional<std::string> error;
    ((error = error ? error : results ? std::nullopt : std::optional(results.error())), ...);
    return error;
}

Result<json> read_json(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::unexpected(file.string() + ": not valid JSON");
    return parsed;
}

std::string hyphenated(std::string command) {
    std::ranges::replace(command, '_', '-');
    return command;
}

Result<Permission> read_permission(const ObjectReader& entry) {
    if (auto ok = entry.only({"identifier", "allow", "deny", "scope", "platforms"}); !ok)
        return std::unexpected(ok.error());
    Permission permission;
    auto identifier = entry.required(entry.text("identifier"), "identifier");
    auto allow = entry.strings("allow");
    auto deny = entry.strings("deny");
    auto platforms = entry.strings("platforms");
    auto scope = entry.object("scope");
    if (auto error = first_error(identifier, allow, deny, platforms, scope))
        return std::unexpected(*error);
    permission.identifier = *identifier;
    permission.allow = allow->value_or(Strings{});
    permission.deny = deny->value_or(Strings{});
    permission.platforms = *platforms;
    if (*scope) {
        const ObjectReader& entries = **scope;
        if (auto ok = entries.only({"allow", "deny"}); !ok) return std::unexpected(ok.error());
        auto scope_allow = entries.values("allow");
        auto scope_deny = entries.values("deny");
        if (!scope_allow) return std::unexpected(scope_allow.error());
        if (!scope_deny) return std::unexpected(scope_deny.error());
        permission.scope_allow = *scope_allow;
        permission.scope_deny = *scope_deny;
    }
    return permission;
}

Result<PermissionSet> read_set(const ObjectReader& entry) {
    if (auto ok = entry.only({"identifier", "description", "members"}); !ok)
        return std::unexpected(ok.error());
    auto identifier = entry.required(entry.text("identifier"), "identifier");
    if (!identifier) return std::unexpected(identifier.error());
    auto description = entry.text("description");
    if (!description) return std::unexpected(description.error());
    auto members = entry.required(entry.strings("members"), "members");
    if (!members) return std::unexpected(members.error());
    return PermissionSet{*identifier, description->value_or(""), *members};
}

// Every command a permission names must be one of the manifest's own: a misspelt command
// would otherwise grant a name that nothing serves, or deny nothing.
Result<void> check_commands(const Manifest& manifest, const Permission& permission,
                            const std::string& where) {
    for (const Strings* list : {&permission.allow, &permission.deny}) {
        for (const auto& command : *list) {
            if (std::ranges::find(manifest.commands, command) == manifest.commands.end())
                return std::unexpected(where + ": permission \"" + permission.identifier +
                                       "\" names unknown command \"" + command + "\"");
        }
    }
    return {};
}

}  // namespace

std::expected<Manifest, std::string> load_manifest(const std::filesystem::path& file) {
    auto document = read_json(file);
    if (!document) return std::unexpected(document.error());
    const ObjectReader root(*document, file.string());
    if (auto ok = root.only({"manifest", "commands", "default", "permissions", "sets"}); !ok)
        return std::unexpected(ok.error());

    Manifest manifest;
    auto key = root.required(root.text("manifest"), "manifest");
    if (!key) return std::unexpected(key.error());
    manifest.key = *key;
    auto commands = root.strings("commands");
    if (!commands) return std::unexpected(commands.error());
    manifest.commands = commands->value_or(Strings{});
    auto default_members = root.strings("default");
    if (!default_members) return std::unexpected(default_members.error());
    if (*default_members) manifest.default_set = PermissionSet{"default", "", **default_members};

    for (const auto& command : manifest.commands) {
        for (const auto& [prefix, list] :
             {std::pair{"allow-", &Permission::allow}, std::pair{"deny-", &Permission::deny}}) {
            Permission derived{.identifier = prefix + hyphenated(command)};
            derived.*list = {command};
            if (!manifest.permissions.emplace(derived.identifier, derived).second)
                return std::unexpected(file.string() + ": command \"" + command +
                                       "\" listed twice");
        }
    }

    auto permissions = root.objects("permissions");
    if (!permissions) return std::unexpected(permissions.error());
    std::map<std::string, bool> explicit_ids;
    for (const auto& entry : *permissions) {
        auto permission = read_permission(entry);
        if (!permission) return std::unexpected(permission.error());
        if (!explicit_ids.emplace(permission->identifier, true).second)
            return std::unexpected(file.string() + ": permission \"" + permission->identifier +
                                   "\" defined twice");
        if (auto ok = check_commands(manifest, *permission, file.string()); !ok)
            return std::unexpected(ok.error());
        manifest.permissions.insert_or_assign(permission->identifier, std::move(*permission));
    }

    auto sets = root.objects("sets");
    if (!sets) return std::unexpected(sets.error());
    for (const auto& entry : *sets) {
        auto set = read_set(entry);
        if (!set) return std::unexpected(set.error());
        if (manifest.permissions.contains(set->identifier) || set->identifier == "default" ||
            !manifest.sets.emplace(set->identifier, *set).second)
            return std::unexpected(file.string() + ": set \"" + set->identifier +
                                   "\" clashes with another identifier");
    }
    return manifest;
}

std::expected<Capability, std::string> load_capability(const std::filesystem::path& file) {
    auto document = read_json(file);
    if (!document) return std::unexpected(document.error());
    const ObjectReader root(*document, file.string());
    if (auto ok = root.only({"identifier", "description", "windows", "webviews", "local", "remote",
                             "permissions", "platforms"});
        !ok)
        return std::unexpected(ok.error());

    auto identifier = root.required(root.text("identifier"), "identifier");
    auto description = root.text("description");
    auto windows = root.strings("windows");
    auto webviews = root.strings("webviews");
    auto local = root.flag("local");
    auto remote = root.object("remote");
    auto permissions = root.required(root.strings("permissions"), "permissions");
    auto platforms = root.strings("platforms");
    if (auto error = first_error(identifier, description, windows, webviews, local, remote,
                                 permissions, platforms))
        return std::unexpected(*error);

    Capability capability{.identifier = *identifier,
                          .windows = windows->value_or(Strings{}),
                          .webviews = webviews->value_or(Strings{}),
                          .local = local->value_or(true),
                          .permissions = *permissions,
                          .platforms = *platforms};
    if (*remote) {
        const ObjectReader& urls = **remote;
        if (auto ok = urls.only({"urls"}); !ok) return std::unexpected(ok.error());
        auto list = urls.required(urls.strings("urls"), "urls");
        if (!list) return std::unexpected(list.error());
        capability.remote_urls = *list;
    }
    if (capability.windows.empty() && capability.webviews.empty())
        return std::unexpected(file.string() + ": grants to no window and no web view");
    if (!capability.local && capability.remote_urls.empty())
        return std::unexpected(file.string() + ": grants to neither local nor remote content");
    return capability;
}

}  // namespace codegen
