#include <gtest/gtest.h>

#include "zuvo/args.h"

using zuvo::ArgsError;
using zuvo::ArgType;
using zuvo::bind_args;
using zuvo::Json;
using zuvo::Param;

namespace {

const std::vector<Param>& params() {
    static const std::vector<Param> p = {
        {"name", ArgType::String},
        {"limit", ArgType::Integer, 8},
        {"ratio", ArgType::Number, 1.5},
        {"flag", ArgType::Boolean, true},
        {"items", ArgType::Array, nullptr},
        {"opts", ArgType::Object, Json::object()},
        {"raw", ArgType::Any, "x"},
        {"title", ArgType::String, ""},
    };
    return p;
}

struct Case {
    const char* what;
    const char* args;      // JSON object merged over {"name": "n"}
    const char* param;     // the parameter to look at
    const char* expected;  // its bound value as JSON, or nullptr when binding fails
    const char* error = nullptr;  // the failure text, when it fails
};

}  // namespace

TEST(Args, BindsByTheDeclaredTypes) {
    const Case cases[] = {
        {"int unchanged", R"({"limit": 3})", "limit", "3"},
        {"float truncates down", R"({"limit": 2.9})", "limit", "2"},
        {"negative float truncates toward zero", R"({"limit": -2.9})", "limit", "-2"},
        {"true is 1", R"({"limit": true})", "limit", "1"},
        {"false is 0", R"({"limit": false})", "limit", "0"},
        {"text for an integer fails", R"({"limit": "2"})", "limit", nullptr,
         "tool() argument 'limit' must be int, not str"},
        {"null for an integer fails", R"({"limit": null})", "limit", nullptr,
         "tool() argument 'limit' must be int, not NoneType"},
        {"huge float fails", R"({"limit": 1e300})", "limit", nullptr,
         "tool() argument 'limit' is out of the integer range"},
        {"integer default", R"({})", "limit", "8"},
        {"number takes an int", R"({"ratio": 2})", "ratio", "2.0"},
        {"number takes a bool", R"({"ratio": true})", "ratio", "1.0"},
        {"text for a number fails", R"({"ratio": "2.5"})", "ratio", nullptr,
         "tool() argument 'ratio' must be float, not str"},
        {"text \"false\" is true", R"({"flag": "false"})", "flag", "true"},
        {"zero is false", R"({"flag": 0})", "flag", "false"},
        {"0.0 is false", R"({"flag": 0.0})", "flag", "false"},
        {"empty text is false", R"({"flag": ""})", "flag", "false"},
        {"empty list is false", R"({"flag": []})", "flag", "false"},
        {"empty map is false", R"({"flag": {}})", "flag", "false"},
        {"null is false", R"({"flag": null})", "flag", "false"},
        {"non-empty list is true", R"({"flag": [0]})", "flag", "true"},
        {"bool default", R"({})", "flag", "true"},
        {"number for a text fails", R"({"title": 5})", "title", nullptr,
         "tool() argument 'title' must be str, not int"},
        {"null for a text fails", R"({"title": null})", "title", nullptr,
         "tool() argument 'title' must be str, not NoneType"},
        {"list for a text fails", R"({"title": ["a"]})", "title", nullptr,
         "tool() argument 'title' must be str, not list"},
        {"text kept", R"({"title": "नमस्ते 😀"})", "title", R"("नमस्ते 😀")"},
        {"list kept", R"({"items": [1, "a"]})", "items", R"([1, "a"])"},
        {"null for a list with a null default", R"({"items": null})", "items", "null"},
        {"map for a list fails", R"({"items": {}})", "items", nullptr,
         "tool() argument 'items' must be list, not dict"},
        {"null for a map with a map default fails", R"({"opts": null})", "opts", nullptr,
         "tool() argument 'opts' must be dict, not NoneType"},
        {"any keeps null", R"({"raw": null})", "raw", "null"},
        {"any keeps a float", R"({"raw": 2.5})", "raw", "2.5"},
        {"unknown argument fails", R"({"limitt": 1})", "limit", nullptr,
         "tool() got an unexpected keyword argument 'limitt'"},
        {"unknown checked before a bad value", R"({"limit": "x", "zz": 1})", "limit", nullptr,
         "tool() got an unexpected keyword argument 'zz'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json args = Json::parse(c.args);
        if (!args.contains("name")) args["name"] = "n";
        const Json before = args;
        if (!c.expected) {
            try {
                bind_args(args, params(), {"tool"});
                ADD_FAILURE() << "bound";
            } catch (const ArgsError& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        } else {
            const zuvo::BoundArgs b = bind_args(args, params(), {"tool"});
            const Json want = Json::parse(c.expected);
            EXPECT_EQ(b.value(c.param), want) << b.value(c.param).dump();
            // An integer stays an integer, a number a float.
            EXPECT_EQ(b.value(c.param).is_number_float(), want.is_number_float());
        }
        EXPECT_EQ(args, before);
    }
}

TEST(Args, RequiredArgumentsAndNullVersusAbsent) {
    const std::vector<Param> p = {{"a", ArgType::String}, {"b", ArgType::Integer}, {"c", ArgType::Any, "d"}};
    try {
        bind_args(Json::object(), p);
        ADD_FAILURE();
    } catch (const ArgsError& e) {
        EXPECT_STREQ(e.what(), "missing 2 required arguments: 'a' and 'b'");
    }
    try {
        bind_args(Json{{"b", 1}}, p, {"find_file"});
        ADD_FAILURE();
    } catch (const ArgsError& e) {
        EXPECT_STREQ(e.what(), "find_file() missing 1 required argument: 'a'");
    }
    for (const Json& bad : {Json(nullptr), Json::array(), Json("x")}) EXPECT_THROW(bind_args(bad, p), ArgsError);

    const auto absent = bind_args(Json{{"a", "x"}, {"b", 2}}, p);
    EXPECT_FALSE(absent.given("c"));
    EXPECT_EQ(absent.value("c"), "d");
    const auto null = bind_args(Json{{"a", "x"}, {"b", 2}, {"c", nullptr}}, p);
    EXPECT_TRUE(null.given("c"));
    EXPECT_TRUE(null.is_null("c"));
    EXPECT_EQ(null.text("a"), QStringLiteral("x"));
    EXPECT_EQ(null.integer("b"), 2);
    EXPECT_THROW(null.value("nope"), std::logic_error);

    // A lenient reader skips names it does not know.
    zuvo::BindOptions lenient;
    lenient.ignore_unknown = true;
    EXPECT_EQ(bind_args(Json{{"a", "x"}, {"b", 1}, {"zz", 1}}, p, lenient).integer("b"), 1);
    EXPECT_EQ(bind_args(Json{{"a", "x"}, {"b", 1}}, p).all().dump(), R"({"a":"x","b":1,"c":"d"})");
}
