// The build step's tables of what each target's platform honours: they cover every key of the
// application section for every target, a value the target cannot honour stops that target's
// build with the key's name, and so does a granted command that needs a feature it lacks.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "config_emitter.hpp"
#include "config_schema.hpp"
#include "runtime_support.hpp"
#include "target_support.hpp"

namespace {

using codegen::Target;
using nlohmann::json;

constexpr Target targets[] = {Target::gtk_linux, Target::win32};

void leaf_keys(const codegen::Schema& schema, const std::string& prefix,
               std::multiset<std::string>& out) {
    for (const auto& field : schema.fields) {
        const auto key =
            prefix.empty() ? std::string(field.key) : prefix + "." + std::string(field.key);
        if (field.kind == codegen::Kind::object || field.kind == codegen::Kind::object_list)
            leaf_keys(*field.schema, key, out);
        else
            out.insert(key);
    }
}

const codegen::Schema& app_schema() {
    for (const auto& field : codegen::config_schema.fields)
        if (field.key == "app") return *field.schema;
    throw std::logic_error("the schema has no app section");
}

TEST(RuntimeSupport, EveryKeyTheSchemaParsesHasExactlyOneRowForEveryTarget) {
    std::multiset<std::string> parsed;
    leaf_keys(app_schema(), "", parsed);
    for (const auto target : targets) {
        std::multiset<std::string> listed;
        for (const auto& row : codegen::runtime_support(target)) listed.emplace(row.key);
        EXPECT_EQ(listed, parsed) << codegen::target_name(target);
    }
}

// The one value a row allows must be one the file may hold, or the row could never be met.
TEST(RuntimeSupport, EachOneValueRowNamesAValueTheSchemaAccepts) {
    for (const auto target : targets)
        for (const auto& row : codegen::runtime_support(target)) {
            if (row.support != codegen::Support::one_value) continue;
            json app = {{"windows", json::array({json::object()})}};
            auto pointer = "/" + std::string(row.key);
            for (auto& c : pointer) c = c == '.' ? '/' : c;
            if (pointer.starts_with("/windows/")) pointer.insert(8, "/0");
            const auto value = json::parse(row.value);
            app[json::json_pointer(pointer)] = value;
            codegen::ConfigEmitter emitter("x_");
            EXPECT_TRUE(emitter.record(app_schema(), app, "app")) << row.key;
            EXPECT_TRUE(codegen::check_runtime_support(app, target)) << row.key;
            EXPECT_FALSE(row.how.empty()) << row.key;
        }
}

json app_with(const std::string& pointer, const json& value) {
    json app = {{"windows", json::array({{{"label", "main"}}, {{"label", "second"}}})}};
    app[json::json_pointer(pointer)] = value;
    return app;
}

struct Refusal {
    std::string pointer;
    json value;
    std::string message;  // a part of the error text
    Target target = Target::gtk_linux;
};

class UnsupportedValue : public testing::TestWithParam<Refusal> {};

TEST_P(UnsupportedValue, StopsTheBuildNamingTheKey) {
    const auto result = codegen::check_runtime_support(
        app_with(GetParam().pointer, GetParam().value), GetParam().target);
    ASSERT_FALSE(result) << GetParam().pointer;
    EXPECT_NE(result.error().find(GetParam().message), std::string::npos) << result.error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsupportedValue,
    testing::Values(
        Refusal{"/windows/0/shadow", false, R"("app.windows[0].shadow" cannot be false)"},
        Refusal{"/windows/1/contentProtected", true, R"("app.windows[1].contentProtected")"},
        Refusal{"/windows/0/titleBarStyle", "overlay", R"("app.windows[0].titleBarStyle")"},
        Refusal{"/windows/0/proxyUrl", "http://proxy:3128", R"("app.windows[0].proxyUrl")"},
        Refusal{"/windows/0/allowLinkPreview", true, "only false is honoured"},
        Refusal{"/windows/0/x", 10, R"("app.windows[0].x" cannot be 10: "x" and "y")"},
        Refusal{
            "/windows/1/y", 10,
            R"("app.windows[1].y" cannot be 10: "x" and "y" place the window together; "x" is not set)"},
        Refusal{"/windows/1/parent", "nowhere", R"("app.windows[1].parent")"},
        Refusal{"/windows/0/parent", "second", "names no window listed before this one"},
        Refusal{"/windows/1/label", "main", "another window has the same label"},
        Refusal{"/windows/0/backgroundColor", "#10203080", "needs \"transparent\": true"},
        Refusal{"/security/csp", "default-src 'self'", R"("app.security.csp")"},
        Refusal{"/security/assetProtocol/enable", true, R"("app.security.assetProtocol.enable")"},
        Refusal{"/security/assetProtocol/scope", json{"$HOME/**"},
                R"("app.security.assetProtocol.scope")"},
        Refusal{"/security/pattern", "isolation", R"("app.security.pattern")"},
        Refusal{"/security/capabilities", json{"main"}, R"("app.security.capabilities")"},
        Refusal{"/security/headers", json{{"Content-Type", "text/plain"}},
                "set by the shell from what it serves"},
        Refusal{"/security/headers", json{{"X-A", "1"}, {"x-a", "2"}}, "is given twice"},
        Refusal{"/security/headers", json{{"Bad Name", "1"}}, "is not a header name"},
        Refusal{"/security/headers", json{{"X-A", "1\r\nSet-Cookie: a=b"}},
                "holds a control character"},
        Refusal{"/withGlobalApi", true, R"("app.withGlobalApi")"},
        Refusal{"/enableGtkAppId", true, R"("app.enableGtkAppId")"},
        Refusal{"/enableGtkAppId", true, R"("app.enableGtkAppId")", Target::win32},
        Refusal{"/windows/0/transparent", true,
                R"("app.windows[0].transparent" cannot be true: the Windows runtime)",
                Target::win32},
        Refusal{"/windows/1/fullscreen", true, R"("app.windows[1].fullscreen")", Target::win32},
        Refusal{"/windows/0/theme", "dark", R"("app.windows[0].theme")", Target::win32},
        Refusal{"/windows/0/windowClassname", "studio", R"("app.windows[0].windowClassname")",
                Target::win32},
        Refusal{"/windows/0/contentProtected", true, "only false is honoured", Target::win32}));

TEST(RuntimeSupport, ThemesMustAgreeAcrossWindows) {
    auto app = app_with("/windows/0/theme", "dark");
    app["windows"][1]["theme"] = "light";
    const auto result = codegen::check_runtime_support(app, Target::gtk_linux);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("app.windows[0].theme"), std::string::npos) << result.error();
    app["windows"][1]["theme"] = "dark";
    EXPECT_TRUE(codegen::check_runtime_support(app, Target::gtk_linux));
}

TEST(RuntimeSupport, HonouredValuesAndDefaultsPass) {
    json app = json::parse(R"({
        "windows": [
            {"label": "main", "x": 1, "y": 2, "resizable": false, "maximizable": false,
             "minimizable": false, "closable": false, "decorations": false, "shadow": true,
             "alwaysOnTop": true, "skipTaskbar": true, "visibleOnAllWorkspaces": true,
             "transparent": true, "backgroundColor": "#10203080", "theme": "dark",
             "zoomHotkeysEnabled": true, "dragDropEnabled": false, "incognito": true,
             "windowClassname": "studio", "devtools": true, "userAgent": "ua",
             "allowLinkPreview": false, "proxyUrl": null, "contentProtected": false},
            {"label": "second", "parent": "main", "theme": "dark", "backgroundColor": "#102030ff"}
        ],
        "security": {"freezePrototype": true, "headers": {"X-Frame-Options": "DENY"},
                     "assetProtocol": {"enable": false, "scope": []}, "pattern": "brownfield",
                     "capabilities": [], "csp": null},
        "withGlobalApi": false
    })");
    const auto result = codegen::check_runtime_support(app, Target::gtk_linux);
    EXPECT_TRUE(result) << result.error();
}

TEST(TargetSupport, AGrantedCommandNeedingAFeatureTheTargetLacksStopsItsBuild) {
    using codegen::Feature;
    const std::vector<std::string> granted = {"plugin:app|name", "plugin:menu|new",
                                              "plugin:webview|internal_toggle_devtools"};
    const Feature without_devtools[] = {Feature::menus, Feature::displays, Feature::pointer,
                                        Feature::image_decoding};
    const auto refused = codegen::check_granted_commands(Target::win32, without_devtools, granted);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "\"plugin:webview|internal_toggle_devtools\" is granted, but the windows platform "
              "has no developer tools: grant it for another target or drop it from the capability");
    // A menu's model needs no platform; showing it does.
    const Feature nothing[] = {Feature::developer_tools};
    EXPECT_TRUE(codegen::check_granted_commands(Target::gtk_linux, nothing, granted));
    const std::vector<std::string> shows = {"plugin:menu|popup"};
    EXPECT_FALSE(codegen::check_granted_commands(Target::gtk_linux, nothing, shows));
    // Both platforms serve every command that needs a feature.
    std::vector<std::string> all;
    for (const auto& need : codegen::feature_needs()) all.emplace_back(need.command);
    for (const auto target : targets)
        EXPECT_TRUE(codegen::check_granted_commands(target, codegen::target_features(target), all));
}

}  // namespace
