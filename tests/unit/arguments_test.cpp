// A command's arguments read through its field table, as the bridge reads every call: what
// each kind of field takes, one wording for each way a call can be wrong, and the texts pages
// rely on rendered byte for byte.
#include <gtest/gtest.h>

#include <windhover/arguments.hpp>
#include <windhover/authority.hpp>
#include <windhover/service.hpp>

#include "core/error_text.hpp"

namespace windhover {
namespace {

using nlohmann::json;

enum class Shade { light, dark };
constexpr Choice<Shade> shades[] = {{"light", Shade::light}, {"dark", Shade::dark}};
[[maybe_unused]] std::span<const Choice<Shade>> choices(Shade) {
    return shades;
}

struct Point {
    double x = 0;
    double y = 0;
    static constexpr auto fields = windhover::fields(field("x", &Point::x), field("y", &Point::y));
};

// One field of every kind the table reads.
struct Every {
    std::string name;
    std::uint8_t code = 0;
    bool flag = false;
    std::optional<Point> at;
    std::vector<std::string> tags;
    Shade shade = Shade::light;
    json payload;
    static constexpr auto fields = windhover::fields(
        field("name", &Every::name, {.max_bytes = 4}), defaulted("code", &Every::code),
        defaulted("flag", &Every::flag), field("at", &Every::at),
        defaulted("tags", &Every::tags, {.max_bytes = 3, .max_items = 2}),
        defaulted("shade", &Every::shade), defaulted("payload", &Every::payload));
};

TEST(Arguments, EachWayACallIsWrongHasOneWording) {
    struct Case {
        const char* args;
        const char* refusal;  // nullptr: taken
    };
    const Case cases[] = {
        {R"({"name": "abcd"})", nullptr},
        {R"({"name": "abcd", "code": 255, "flag": true, "at": {"x": 1, "y": -2.5},
            "tags": ["a", "bcd"], "shade": "dark", "payload": [1, {"k": null}]})",
         nullptr},
        {R"({"name": "a", "at": null, "code": null})", nullptr},
        {R"({})", R"(missing argument "name")"},
        {R"({"name": null})", R"(missing argument "name")"},
        {R"({"name": 7})", R"(invalid argument "name": expected a string)"},
        {R"({"name": "abcde"})",
         R"(invalid argument "name": expected a string of at most 4 bytes)"},
        {R"({"name": "a", "code": 256})",
         R"(invalid argument "code": expected an integer from 0 to 255)"},
        {R"({"name": "a", "code": -1})",
         R"(invalid argument "code": expected an integer from 0 to 255)"},
        {R"({"name": "a", "code": 2.5})",
         R"(invalid argument "code": expected an integer from 0 to 255)"},
        {R"({"name": "a", "code": "3"})",
         R"(invalid argument "code": expected an integer from 0 to 255)"},
        {R"({"name": "a", "flag": 1})", R"(invalid argument "flag": expected a boolean)"},
        {R"({"name": "a", "nmae": 1})",
         R"(unknown argument "nmae"; it takes "name", "code", "flag", "at", "tags", "shade", "payload")"},
        {R"({"name": "a", "at": {"x": 1}})", R"(missing argument "at.y")"},
        {R"({"name": "a", "at": {"x": 1, "y": 2, "z": 3}})",
         R"(unknown argument "at.z"; it takes "x", "y")"},
        {R"({"name": "a", "at": [1, 2]})", R"(invalid argument "at": expected an object)"},
        {R"({"name": "a", "at": {"x": "1", "y": 2}})",
         R"(invalid argument "at.x": expected a number)"},
        {R"({"name": "a", "tags": "a"})", R"(invalid argument "tags": expected a list)"},
        {R"({"name": "a", "tags": ["a", "b", "c"]})",
         R"(invalid argument "tags": expected a list of at most 2 items)"},
        {R"({"name": "a", "tags": ["a", 2]})", R"(invalid argument "tags[1]": expected a string)"},
        {R"({"name": "a", "tags": ["abcd"]})",
         R"(invalid argument "tags[0]": expected a string of at most 3 bytes)"},
        {R"({"name": "a", "shade": "grey"})",
         R"(invalid argument "shade": expected one of "light", "dark")"},
        {R"([])", "the arguments must be an object"},
    };
    for (const auto& c : cases) {
        const auto decoded = decode<Every>(json::parse(c.args));
        if (c.refusal == nullptr) {
            EXPECT_TRUE(decoded) << c.args << ": " << decoded.error();
            continue;
        }
        ASSERT_FALSE(decoded) << c.args;
        EXPECT_EQ(decoded.error(), (Error{ErrorKind::bad_argument, c.refusal})) << c.args;
    }
    const auto every = decode<Every>(json::parse(
        R"({"name": "n", "code": 7, "at": {"x": 1, "y": 2}, "tags": ["t"], "shade": "dark"})"));
    ASSERT_TRUE(every);
    EXPECT_EQ(every->code, 7);
    EXPECT_EQ(every->at->y, 2);
    EXPECT_EQ(every->tags, std::vector<std::string>{"t"});
    EXPECT_EQ(every->shade, Shade::dark);
}

struct Wide {
    std::int64_t signed_value = 0;
    std::uint64_t below_2_53 = 0;
    static constexpr auto fields = windhover::fields(
        defaulted("signed", &Wide::signed_value),
        defaulted("id", &Wide::below_2_53, {.min = 1, .max = 9007199254740991.0}));
};

TEST(Arguments, IntegersAreHeldToTheirTypeAndTheirTable) {
    EXPECT_TRUE(decode<Wide>(json::parse(R"({"signed": -9223372036854775808})")));
    EXPECT_TRUE(decode<Wide>(json::parse(R"({"id": 9007199254740991})")));
    EXPECT_FALSE(decode<Wide>(json::parse(R"({"id": 9007199254740992})")));
    EXPECT_FALSE(decode<Wide>(json::parse(R"({"id": 0})")));
    EXPECT_FALSE(decode<Wide>(json::parse(R"({"signed": 9223372036854775808})")));
}

// The bridge runs a command's table before its handler: a refused call never reaches it.
TEST(Arguments, ACommandsHandlerSeesOnlyWhatItsTableTook) {
    int ran = 0;
    auto row = command<Point>("move", Runs::on_main, [&](Call&, const Point& at) -> Result {
        ++ran;
        return Value{json(at.x + at.y)};
    });
    EXPECT_EQ(row.arguments, (std::vector<std::string_view>{"x", "y"}));
    const auto run = [&](json args) {
        Call call;
        call.args = std::move(args);
        std::optional<Result> answer;
        row.run(call, [&](Result result) { answer = std::move(result); });
        return std::move(*answer);
    };
    EXPECT_EQ(std::get<json>(*run({{"x", 1}, {"y", 2}})), 3);
    const auto misspelt = run({{"x", 1}, {"why", 2}});
    ASSERT_FALSE(misspelt);
    EXPECT_EQ(misspelt.error().kind, ErrorKind::bad_argument);
    EXPECT_EQ(ran, 1);
}

TEST(Errors, EachKindRendersForThePage) {
    struct Case {
        Error error;
        const char* page;
        const char* kind;
    };
    const Case cases[] = {
        {{ErrorKind::bad_argument, R"(missing argument "x")"},
         R"(missing argument "x")",
         "bad argument"},
        {not_allowed("plugin:fs|write_file").error(),
         "Command plugin:fs|write_file not allowed by ACL", "refused"},
        {refused("forbidden path: /etc/passwd").error(), "forbidden path: /etc/passwd", "refused"},
        {not_found(quoted("window", "main")).error(), R"(no window "main")", "not found"},
        {over_limit("too many calls in flight (limit 1024)").error(),
         "too many calls in flight (limit 1024)", "limit"},
        {platform_error("cannot open the display").error(), "cannot open the display", "platform"},
        {internal_error("boom").error(), "internal error: boom", "internal"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_text(c.error), c.page);
        EXPECT_EQ(kind_name(c.error.kind), c.kind);
    }
}

}  // namespace
}  // namespace windhover
