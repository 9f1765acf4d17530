// Path utilities for page script, and where the well-known directories are.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "services/builtin.hpp"
#include "windhover/arguments.hpp"
#include "windhover/host.hpp"

namespace windhover {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::expected<std::vector<std::string>, std::string> path_list(const json& args) {
    const auto it = args.find("paths");
    if (it == args.end() || !it->is_array())
        return std::unexpected("argument \"paths\" must be a list of strings");
    std::vector<std::string> paths;
    for (const auto& item : *it) {
        if (!item.is_string())
            return std::unexpected("argument \"paths\" must be a list of strings");
        paths.push_back(item.get<std::string>());
    }
    return paths;
}

std::string text(const fs::path& path) {
    return path.string();
}

// `tail` below `directory`, as the answer promises: a tail that is absolute, names a drive, or
// climbs out of the directory with ".." is refused rather than answered as a path elsewhere.
std::expected<fs::path, std::string> joined_below(const fs::path& directory,
                                                  const std::string& tail) {
    if (tail.empty()) return directory;
    const auto relative = fs::path(tail).lexically_normal();
    if (relative.has_root_name() || relative.has_root_directory() ||
        *relative.begin() == fs::path(".."))
        return std::unexpected("argument \"path\" must lie below the directory; \"" + tail +
                               "\" does not");
    return (directory / relative).lexically_normal();
}

class PathService final : public Service {
  public:
    [[nodiscard]] std::string_view name() const override { return "path"; }

    [[nodiscard]] std::expected<void, std::string> initialise(Host& host,
                                                              const std::optional<json>&) override {
        host_ = &host;
        return {};
    }

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command("resolve_directory", Runs::on_main, {"directory", "path"},
                    answer([this](Call&& call) { return resolve_directory(call.args); })),
            command("resolve", Runs::on_main, {"paths"},
                    answer([](Call&& call) { return resolve(call.args); })),
            command("normalize", Runs::on_main, {"path"}, answer([](Call&& call) {
                        return with_path(call.args, [](const fs::path& p) -> json {
                            return p.empty() ? "." : text(p.lexically_normal());
                        });
                    })),
            command("join", Runs::on_main, {"paths"},
                    answer([](Call&& call) { return join(call.args); })),
            command("dirname", Runs::on_main, {"path"}, answer([](Call&& call) {
                        return with_path(call.args, [](const fs::path& p) -> json {
                            return text(p.parent_path());
                        });
                    })),
            command("extname", Runs::on_main, {"path"}, answer([](Call&& call) {
                        return with_path(call.args, [](const fs::path& p) -> json {
                            return text(p.extension());
                        });
                    })),
            command("basename", Runs::on_main, {"path", "ext"},
                    answer([](Call&& call) { return basename(call.args); })),
            command("is_absolute", Runs::on_main, {"path"}, answer([](Call&& call) {
                        return with_path(call.args,
                                         [](const fs::path& p) -> json { return p.is_absolute(); });
                    })),
        };
    }

  private:
    template <class F>
    static Result with_path(const json& args, F f) {
        auto path = args::get<std::string>(args, "path");
        if (!path) return std::unexpected(path.error());
        return Value{f(fs::path(*path))};
    }

    // "appData", "AppData" or "$APPDATA" all name the same directory.
    Result resolve_directory(const json& args) const {
        auto name = args::get<std::string>(args, "directory");
        if (!name) return std::unexpected(name.error());
        std::string variable = name->starts_with('$') ? *name : "$" + *name;
        std::ranges::transform(variable, variable.begin(),
                               [](unsigned char c) { return std::toupper(c); });
        const auto which = base_directory_from_variable(variable);
        if (!which) return std::unexpected("unknown directory \"" + *name + "\"");
        auto directory = host_->directory(*which);
        if (!directory) return std::unexpected(directory.error());
        auto tail = args::get_or<std::string>(args, "path", "");
        if (!tail) return std::unexpected(tail.error());
        auto joined = joined_below(*directory, *tail);
        if (!joined) return std::unexpected(joined.error());
        return Value{text(*joined)};
    }

    static Result resolve(const json& args) {
        auto paths = path_list(args);
        if (!paths) return std::unexpected(paths.error());
        std::error_code error;
        fs::path result = fs::current_path(error);
        for (const auto& part : *paths) result /= part;
        return Value{text(result.lexically_normal())};
    }

    static Result join(const json& args) {
        auto paths = path_list(args);
        if (!paths) return std::unexpected(paths.error());
        // Every part after the first joins below the one before it, even if it starts with "/".
        fs::path result;
        for (const auto& part : *paths)
            result /= result.empty() ? fs::path(part) : fs::path(part).relative_path();
        return Value{result.empty() ? std::string(".") : text(result.lexically_normal())};
    }

    static Result basename(const json& args) {
        auto path = args::get<std::string>(args, "path");
        if (!path) return std::unexpected(path.error());
        auto suffix = args::get_or<std::string>(args, "ext", "");
        if (!suffix) return std::unexpected(suffix.error());
        std::string name = fs::path(*path).filename().string();
        if (!suffix->empty() && name.size() > suffix->size() && name.ends_with(*suffix))
            name.resize(name.size() - suffix->size());
        return Value{name};
    }

    Host* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_path_service() {
    return std::make_unique<PathService>();
}

}  // namespace windhover
