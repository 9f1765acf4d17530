// Path utilities for page script, and where the well-known directories are.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "services/builtin.hpp"
#include "windhover/host.hpp"

namespace windhover {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct OnePath {
    std::string path;
    static constexpr auto fields = windhover::fields(field("path", &OnePath::path));
};

struct Paths {
    std::vector<std::string> paths;
    static constexpr auto fields = windhover::fields(field("paths", &Paths::paths));
};

struct Directory {
    std::string directory;
    std::string path;
    static constexpr auto fields = windhover::fields(field("directory", &Directory::directory),
                                                     defaulted("path", &Directory::path));
};

struct Basename {
    std::string path;
    std::string ext;
    static constexpr auto fields =
        windhover::fields(field("path", &Basename::path), defaulted("ext", &Basename::ext));
};

std::string text(const fs::path& path) {
    return path.string();
}

// A command answering from its one path.
template <class F>
Command on_path(std::string_view name, F f) {
    return command<OnePath>(name, Runs::on_main, [f](Call&, const OnePath& args) -> Result {
        return Value{json(f(fs::path(args.path)))};
    });
}

// `tail` below `directory`, as the answer promises: a tail that is absolute, names a drive, or
// climbs out of the directory with ".." is refused rather than answered as a path elsewhere.
Expected<fs::path> joined_below(const fs::path& directory, const std::string& tail) {
    if (tail.empty()) return directory;
    const auto relative = fs::path(tail).lexically_normal();
    if (relative.has_root_name() || relative.has_root_directory() ||
        *relative.begin() == fs::path(".."))
        return arguments::invalid(arguments::Path("path"),
                                  "a path below the directory; \"" + tail + "\" is not");
    return (directory / relative).lexically_normal();
}

class PathService final : public Service {
  public:
    explicit PathService(Host& host) : host_(host) {}

    [[nodiscard]] std::vector<Command> commands() override {
        return {
            command<Directory>("resolve_directory", Runs::on_main,
                               [this](Call&, const Directory& args) { return resolve(args); }),
            command<Paths>("resolve", Runs::on_main,
                           [](Call&, const Paths& args) -> Result {
                               std::error_code error;
                               fs::path result = fs::current_path(error);
                               for (const auto& part : args.paths) result /= part;
                               return Value{text(result.lexically_normal())};
                           }),
            on_path("normalize",
                    [](const fs::path& p) { return p.empty() ? "." : text(p.lexically_normal()); }),
            command<Paths>("join", Runs::on_main,
                           [](Call&, const Paths& args) -> Result {
                               // Every part after the first joins below the one before it, even
                               // if it starts with "/".
                               fs::path result;
                               for (const auto& part : args.paths)
                                   result /= result.empty() ? fs::path(part)
                                                            : fs::path(part).relative_path();
                               return Value{result.empty() ? std::string(".")
                                                           : text(result.lexically_normal())};
                           }),
            on_path("dirname", [](const fs::path& p) { return text(p.parent_path()); }),
            on_path("extname", [](const fs::path& p) { return text(p.extension()); }),
            command<Basename>("basename", Runs::on_main,
                              [](Call&, const Basename& args) -> Result {
                                  std::string name = fs::path(args.path).filename().string();
                                  if (!args.ext.empty() && name.size() > args.ext.size() &&
                                      name.ends_with(args.ext))
                                      name.resize(name.size() - args.ext.size());
                                  return Value{name};
                              }),
            on_path("is_absolute", [](const fs::path& p) { return p.is_absolute(); }),
        };
    }

  private:
    // "appData", "AppData" or "$APPDATA" all name the same directory.
    Result resolve(const Directory& args) const {
        std::string variable =
            args.directory.starts_with('$') ? args.directory : "$" + args.directory;
        std::ranges::transform(variable, variable.begin(),
                               [](unsigned char c) { return std::toupper(c); });
        const auto which = base_directory_from_variable(variable);
        if (!which) return not_found(quoted("directory", args.directory));
        auto directory = host_.directory(*which);
        if (!directory) return std::unexpected(directory.error());
        auto joined = joined_below(*directory, args.path);
        if (!joined) return std::unexpected(joined.error());
        return Value{text(*joined)};
    }

    Host& host_;
};

}  // namespace

ServiceFactory path_service() {
    return factory<PathService>("path");
}

}  // namespace windhover
