#pragma once
// The permission manifests as files in the source tree, read with nothing of the build step: what
// the generated tables must hold, counted from where they come from. A manifest names its
// commands, each of which has an "allow-" and a "deny-" permission of its own, and may add
// permissions and sets by identifier.

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace manifest_files {

struct Manifest {
    std::set<std::string> permissions;  // identifiers
    std::size_t sets = 0;
    std::set<std::string> commands;  // "plugin:<service>|<command>", every one a permission names
};

inline std::string dashed(std::string name) {
    for (auto& c : name)
        if (c == '_') c = '-';
    return name;
}

// Every manifest of the shell and of the app's services, by key ("core:window", "fs").
inline std::map<std::string, Manifest> read(const std::filesystem::path& source_dir) {
    std::map<std::string, Manifest> out;
    for (const auto& dir : {source_dir / "windhover/permissions", source_dir / "services"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (entry.path().extension() != ".json" ||
                entry.path().parent_path().filename() != "permissions")
                continue;
            std::ifstream file(entry.path());
            const auto json = nlohmann::json::parse(file);
            const auto key = json.at("manifest").get<std::string>();
            const auto service = key.starts_with("core:") ? key.substr(5) : key;
            auto& manifest = out[key];
            const auto command = [&](const nlohmann::json& name) {
                manifest.commands.insert("plugin:" + service + "|" + name.get<std::string>());
            };
            for (const auto& name : json.at("commands")) {
                command(name);
                manifest.permissions.insert("allow-" + dashed(name.get<std::string>()));
                manifest.permissions.insert("deny-" + dashed(name.get<std::string>()));
            }
            for (const auto& permission : json.value("permissions", nlohmann::json::array())) {
                manifest.permissions.insert(permission.at("identifier").get<std::string>());
                for (const auto* list : {"allow", "deny"})
                    for (const auto& name : permission.value(list, nlohmann::json::array()))
                        command(name);
            }
            manifest.sets = json.value("sets", nlohmann::json::array()).size();
        }
    }
    return out;
}

}  // namespace manifest_files
