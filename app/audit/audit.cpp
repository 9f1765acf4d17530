#include "audit.hpp"

#include <map>
#include <ostream>
#include <set>

#include <windhover/capability_data.hpp>

namespace kestrava::audit {
namespace {

using windhover::Caller;
using windhover::Context;
using windhover::Origin;

std::string joined(windhover::TextList items) {
    std::string out;
    for (const auto item : items) out += (out.empty() ? "" : ", ") + std::string(item);
    return out.empty() ? "-" : out;
}

void print_grants(std::ostream& out, std::span<const windhover::CommandGrants> table) {
    for (const auto& [command, grants] : table)
        for (const auto& grant : grants) {
            out << "  " << command << "\n    "
                << (grant.origin == Origin::local ? "local"
                                                  : "remote " + std::string(grant.remote_url))
                << "; windows " << joined(grant.windows) << "; webviews " << joined(grant.webviews);
            if (grant.scope) out << "; command scope " << *grant.scope;
            out << "\n    granted by " << grant.granted_by << "\n";
        }
}

void print_scope(std::ostream& out, const windhover::ScopeSource& scope) {
    for (const auto& [name, list] :
         {std::pair{"allow", scope.allow}, std::pair{"deny", scope.deny}})
        for (std::size_t i = 0; i < list.size(); ++i)
            out << "  " << name << " " << i + 1 << " " << list[i] << "\n";
}

std::string caller_text(const Caller& caller) {
    return caller.window + "/" +
           (caller.origin == Origin::local ? "local" : "remote " + caller.url);
}

}  // namespace

void print_tables(const Context& context, std::ostream& out) {
    const auto* data = context.capabilities.source();
    if (data == nullptr) return;
    out << "allowed commands (" << data->allowed.size() << ")\n";
    print_grants(out, data->allowed);
    out << "denied commands (" << data->denied.size() << ")\n";
    print_grants(out, data->denied);
    out << "command scopes (" << data->command_scopes.size() << ")\n";
    for (const auto& [key, scope] : data->command_scopes) {
        out << " scope " << key << "\n";
        print_scope(out, scope);
    }
    out << "service scopes (" << data->global_scopes.size() << ")\n";
    for (const auto& [service, scope] : data->global_scopes) {
        out << " " << service << "\n";
        print_scope(out, scope);
    }
}

void print_catalogue(const Context& context, std::ostream& out) {
    const auto* data = context.capabilities.source();
    if (data == nullptr) return;
    std::set<std::string> names;
    for (const auto& manifest : data->catalogue) {
        const std::string_view key = manifest.key;
        const auto service = key.starts_with("core:") ? key.substr(5) : key;
        for (const auto& permission : manifest.permissions)
            for (const auto list : {permission.allow_commands, permission.deny_commands})
                for (const auto command : list)
                    names.insert("plugin:" + std::string(service) + "|" + std::string(command));
    }
    for (const auto& name : names) out << name << "\n";
}

std::string decide(const Context& context, std::string_view command, const Caller& caller) {
    const auto decision = context.capabilities.authorize_call(command, caller);
    const auto who = " for " + caller_text(caller);
    if (!decision) return "refused " + std::string(command) + who + ": " + decision.error().message;
    std::string line = "allowed " + std::string(command) + who + " by ";
    for (std::size_t i = 0; i < decision->size(); ++i)
        line += (i ? "; " : "") + std::string((*decision)[i]->granted_by);
    return line;
}

std::string judge_path(const Context& context, const windhover::files::DirectoryLookup& lookup,
                       std::string_view command, const Caller& caller, std::string_view path) {
    const auto decision = context.capabilities.authorize_call(command, caller);
    std::string out = decide(context, command, caller) + "\n";
    if (!decision) return out + "path " + std::string(path) + " not reached: the call is refused";

    const auto judged = windhover::files::judge_path(context.capabilities, *decision, lookup, path);
    if (!judged.absolute)
        return out + "refused path " + std::string(path) + ": " + judged.absolute.error().message;
    const auto shown = std::string(path) + " (" + *judged.absolute + ")";
    if (!judged.decided_by) return out + "refused path " + shown + ": no allow entry matches";
    const auto& entry = *judged.decided_by;
    return out + (judged.allowed ? "allowed path " : "refused path ") + shown + ": " +
           (entry.deny ? "deny" : "allow") + " entry " + std::to_string(entry.index + 1) + " " +
           entry.written->dump() + " of " +
           (entry.service_scope ? "the fs service scope" : "a command scope");
}

}  // namespace kestrava::audit
