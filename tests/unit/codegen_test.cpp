// The build step's checks and guarantees: what it refuses in a configuration, where it finds
// the front-end folder, that it writes the same bytes for the same inputs and only rewrites
// its output when that changed.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli.hpp"
#include "config_emitter.hpp"
#include "context_source.hpp"
#include "output_file.hpp"
#include "package_source.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json minimal_config() {
    return json::parse(R"({
        "identifier": "a.b", "productName": "p", "version": "1.0.0",
        "package": {"authors": ["A Person"], "description": "d", "internalName": "p_d"},
        "app": {"windows": [{}]},
        "build": {"frontendDist": "../web"}
    })");
}

std::expected<std::string, std::string> emit(json config) {
    config.erase("package");
    codegen::ConfigEmitter emitter("list_");
    return emitter.record(codegen::config_schema, config, "");
}

struct Refusal {
    std::string pointer;
    json value;
    std::string message;  // a part of the error text
};

class RefusedConfiguration : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedConfiguration, IsAnErrorNamingTheKey) {
    json config = minimal_config();
    config[json::json_pointer(GetParam().pointer)] = GetParam().value;
    const auto result = emit(config);
    ASSERT_FALSE(result) << GetParam().pointer;
    EXPECT_NE(result.error().find(GetParam().message), std::string::npos) << result.error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedConfiguration,
    testing::Values(
        Refusal{"/Identifier", "a.b", R"(unknown key "Identifier")"},
        Refusal{"/app/windows/0/minwidth", 1, R"(unknown key "app.windows[0].minwidth")"},
        Refusal{"/bundle/macOS/dmg/size", 1, R"(unknown key "bundle.macOS.dmg.size")"},
        Refusal{"/app/windows/0/width", "wide", R"("app.windows[0].width" must be a number)"},
        Refusal{"/app/windows/0/width", nullptr, R"("app.windows[0].width" must be a number)"},
        Refusal{"/app/windows/0/center", "yes", R"("app.windows[0].center" must be true or false)"},
        Refusal{"/app/windows/0/title", 7, R"("app.windows[0].title" must be a text)"},
        Refusal{"/app/windows/0/theme", "blue",
                R"("app.windows[0].theme" must be one of "light", "dark")"},
        Refusal{"/app/windows/0/backgroundColor", "#12345",
                R"("app.windows[0].backgroundColor" must be a colour)"},
        Refusal{"/app/windows/0/backgroundColor", "#12345g", "must be a colour"},
        Refusal{"/app/windows", json::object(), R"("app.windows" must be a list of objects)"},
        Refusal{"/app/windows/1", 3, R"("app.windows[1]" must be an object)"},
        Refusal{"/app/security/pattern", "open", R"(must be one of "brownfield", "isolation")"},
        Refusal{"/app/security/headers", json{{"X", 1}},
                R"("app.security.headers.X" must be a text)"},
        Refusal{"/bundle/icon", json{"a", 2}, R"("bundle.icon[1]" must be a text)"},
        Refusal{"/bundle/android/minSdkVersion", -1,
                R"("bundle.android.minSdkVersion" must be a whole number from 0 to 4294967295)"},
        Refusal{"/bundle/android/minSdkVersion", 24.5, "must be a whole number"},
        Refusal{"/bundle/android/minSdkVersion", 4294967296LL, "must be a whole number"},
        Refusal{"/bundle/macOS/dmg/appPosition/x", 2147483648LL, "from -2147483648 to 2147483647"},
        Refusal{"/services", json::array(), R"("services" must be an object)"}));

TEST(Configuration, MissingRequiredKeysAreNamed) {
    for (const auto& [pointer, name] :
         {std::pair{"/build/frontendDist", "build.frontendDist"},
          std::pair{"/identifier", "identifier"}, std::pair{"/app", "app"}}) {
        json config = minimal_config();
        config[json::json_pointer(pointer).parent_pointer()].erase(
            json::json_pointer(pointer).back());
        const auto result = emit(config);
        ASSERT_FALSE(result) << pointer;
        EXPECT_EQ(result.error(), std::string("missing key \"") + name + "\"");
    }
}

TEST(Configuration, NullLeavesAnOptionalSettingUnset) {
    json config = minimal_config();
    config["app"]["windows"][0]["userAgent"] = nullptr;
    config["app"]["windows"][0]["theme"] = nullptr;
    const auto result = emit(config);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->find("user_agent"), std::string::npos);
    EXPECT_EQ(result->find("theme"), std::string::npos);
}

// Values the runtime refuses still have a written form: the table of what it honours, not the
// emitter, decides what a build may hold.
TEST(Configuration, ChoicesAndTextListsAreWrittenAsTheirCppValues) {
    json config = minimal_config();
    config["app"]["security"]["pattern"] = "isolation";
    config["app"]["security"]["assetProtocol"] = {{"enable", true}, {"scope", {"$APPDATA/**"}}};
    const auto result = emit(config);
    ASSERT_TRUE(result) << result.error();
    EXPECT_NE(result->find(".pattern = windhover::Pattern::isolation"), std::string::npos);
    EXPECT_NE(result->find(".scope = list_"), std::string::npos);
}

TEST(Package, AuthorsAreJoinedAndCheckedAsNames) {
    json config = minimal_config();
    config["package"]["authors"] = {"A Person", "An Org"};
    const auto joined = codegen::emit_package_source(config);
    ASSERT_TRUE(joined) << joined.error();
    EXPECT_NE(joined->find(R"("A Person:An Org"sv)"), std::string::npos);

    for (const json& authors : {json{"a:b"}, json::array(), json{""}, json{1}, json("A")}) {
        config["package"]["authors"] = authors;
        EXPECT_FALSE(codegen::emit_package_source(config)) << authors.dump();
    }
}

TEST(Package, UnknownAndMissingKeysAreErrors) {
    json config = minimal_config();
    config["package"]["name"] = "other";
    const auto unknown = codegen::emit_package_source(config);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), R"(unknown key "package.name")");

    config = minimal_config();
    config["package"].erase("internalName");
    const auto missing = codegen::emit_package_source(config);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), R"(missing key "package.internalName")");
}

// An application tree in a temporary folder: app/conf.json, web/..., an icon.
class Tree : public testing::Test {
  protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() /
            ("codegen-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "app");
        fs::create_directories(root_ / "web" / "css");
        write(root_ / "web" / "index.html", "<!DOCTYPE html><p>tree page</p>");
        write(root_ / "web" / "css" / "site.css", "p { margin: 0 }");
        write(root_ / "app" / "icon.png", "not really a png, but bytes");
        write_config(minimal_config());
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& path, std::string_view text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    void write_config(const json& config) const {
        write(root_ / "app" / "conf.json", config.dump(2));
    }

    codegen::Options options() const {
        return {.config = root_ / "app" / "conf.json",
                .window_icon = root_ / "app" / "icon.png",
                .target = "linux",
                .name_space = "tree",
                .output = root_ / "out" / "context.gen.cpp"};
    }

    fs::path root_;
};

TEST_F(Tree, FrontEndFolderIsFoundFromTheConfigurationFilesPlace) {
    const auto previous = fs::current_path();
    fs::current_path(root_ / "web" / "css");
    const auto source = codegen::generate_context_source(options());
    fs::current_path(previous);
    ASSERT_TRUE(source) << source.error();
    EXPECT_NE(source->find(R"({"/index.html"sv, )"), std::string::npos);
    EXPECT_NE(source->find(R"({"/css/site.css"sv, )"), std::string::npos);
    EXPECT_NE(source->find("build_context()"), std::string::npos);
    EXPECT_EQ(source->find("tree page"), std::string::npos) << "pages are stored compressed";
}

TEST_F(Tree, AFolderOnTheCommandLineStandsInForTheConfiguredOneAndTheIconIsOptional) {
    fs::create_directories(root_ / "other");
    write(root_ / "other" / "only.html", "<p>other</p>");
    auto given = options();
    given.frontend = root_ / "other";
    given.window_icon.clear();
    const auto source = codegen::generate_context_source(given);
    ASSERT_TRUE(source) << source.error();
    EXPECT_NE(source->find(R"({"/only.html"sv, )"), std::string::npos);
    EXPECT_EQ(source->find(R"({"/index.html"sv, )"), std::string::npos);
    EXPECT_NE(source->find("window_icon_png{}"), std::string::npos);
}

TEST_F(Tree, SameInputsGiveTheSameBytes) {
    const auto first = codegen::generate_context_source(options());
    const auto second = codegen::generate_context_source(options());
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
}

TEST_F(Tree, MissingOrEmptyFrontEndFolderIsAnError) {
    fs::remove_all(root_ / "web");
    const auto missing = codegen::generate_context_source(options());
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("web"), std::string::npos) << missing.error();

    fs::create_directories(root_ / "web" / "empty");
    const auto empty = codegen::generate_context_source(options());
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().find("holds no file"), std::string::npos) << empty.error();
}

// The whole build step, as the build runs it, refuses a value the runtime cannot honour.
TEST_F(Tree, AValueTheRuntimeCannotHonourStopsTheBuildNamingTheKey) {
    for (const auto& [pointer, value, key] :
         {std::tuple{"/app/security/csp", json("default-src 'self'"), "app.security.csp"},
          std::tuple{"/app/windows/0/contentProtected", json(true),
                     "app.windows[0].contentProtected"},
          std::tuple{"/app/security/assetProtocol/enable", json(true),
                     "app.security.assetProtocol.enable"}}) {
        json config = minimal_config();
        config[json::json_pointer(pointer)] = value;
        write_config(config);
        const auto source = codegen::generate_context_source(options());
        ASSERT_FALSE(source) << pointer;
        EXPECT_NE(source.error().find(std::string("\"") + key + "\" cannot be"), std::string::npos)
            << source.error();
    }
}

TEST_F(Tree, BrokenFilesAreErrorsNamingThem) {
    write(root_ / "app" / "conf.json", "{ not json");
    const auto broken = codegen::generate_context_source(options());
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().find("conf.json"), std::string::npos) << broken.error();

    write_config(minimal_config());
    auto without_icon = options();
    without_icon.window_icon = root_ / "app" / "missing.png";
    const auto no_icon = codegen::generate_context_source(without_icon);
    ASSERT_FALSE(no_icon);
    EXPECT_NE(no_icon.error().find("missing.png"), std::string::npos) << no_icon.error();
}

TEST_F(Tree, OutputIsRewrittenOnlyWhenItChanged) {
    const auto path = root_ / "out" / "nested" / "file.cpp";
    ASSERT_EQ(codegen::write_if_changed(path, "one"), codegen::Written::changed);
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(path, long_ago);

    ASSERT_EQ(codegen::write_if_changed(path, "one"), codegen::Written::unchanged);
    EXPECT_EQ(fs::last_write_time(path), long_ago);

    ASSERT_EQ(codegen::write_if_changed(path, "two"), codegen::Written::changed);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two");
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

std::expected<codegen::Options, std::string> parse(std::vector<std::string_view> arguments) {
    return codegen::parse_arguments(arguments);
}

TEST(CommandLine, ListsMayBeEmptyAndSingleValuesAreRequired) {
    const auto parsed = parse({"--config", "c.json", "--capabilities", "--manifests", "m1.json",
                               "m2.json", "--window-icon", "i.png", "--target", "windows",
                               "--namespace", "a::b", "--output", "o.cpp"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_TRUE(parsed->capabilities.empty());
    EXPECT_EQ(parsed->manifests, (std::vector<fs::path>{"m1.json", "m2.json"}));
    EXPECT_EQ(parsed->target, "windows");
    EXPECT_EQ(parsed->name_space, "a::b");
    EXPECT_EQ(parsed->output, "o.cpp");
}

TEST(CommandLine, Refusals) {
    const std::vector<std::string_view> base = {"--config", "c.json", "--window-icon", "i.png",
                                                "--target", "linux",  "--namespace",   "ns",
                                                "--output", "o.cpp"};
    const auto with = [&](std::size_t drop_at, std::vector<std::string_view> extra) {
        std::vector<std::string_view> arguments;
        for (std::size_t i = 0; i < base.size(); ++i)
            if (i != drop_at && i != drop_at + 1) arguments.push_back(base[i]);
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return parse(arguments);
    };
    const std::size_t none = base.size();
    EXPECT_FALSE(with(0, {}));                              // no --config
    EXPECT_FALSE(with(none, {"--bogus"}));                  // unknown option
    EXPECT_FALSE(with(none, {"--config", "again.json"}));   // given twice
    EXPECT_FALSE(with(4, {"--target", "macos"}));           // no such target
    EXPECT_FALSE(with(6, {"--namespace", "1abc"}));         // not an identifier
    EXPECT_FALSE(with(6, {"--namespace", "a::"}));          // empty part
    EXPECT_FALSE(with(8, {"--output"}));                    // no value
    EXPECT_FALSE(with(8, {"--output", "a.cpp", "b.cpp"}));  // two values
    EXPECT_FALSE(with(none, {"--help", "x"}));              // a switch takes no value
    EXPECT_TRUE(with(2, {}));                               // the window icon is optional
    EXPECT_TRUE(with(none, {}));
}

TEST(CommandLine, HelpNeedsNothingElseAndNamesEveryOption) {
    const auto parsed = parse({"--help"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_TRUE(parsed->help);
    const auto text = codegen::usage();
    for (const auto flag : {"--config", "--capabilities", "--manifests", "--window-icon",
                            "--frontend", "--target", "--namespace", "--output", "--header"})
        EXPECT_NE(text.find(flag), std::string::npos) << flag;
}

}  // namespace
