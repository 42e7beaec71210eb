#include <gtest/gtest.h>

#include "zuvo/json.h"
#include "zuvo/names.h"
#include "zuvo/text.h"

using namespace zuvo;

namespace {

Json sample() {
    return Json::parse(R"({"a": 1, "b": [1, 2.5, "é😀", 1700000000.0, 1e-05, 1e16, 0.1],
                          "c": {"x": null, "y": true, "z": {}}, "d": "line\n\"q\"\\\t\u0001\u007f", "e": []})");
}

}  // namespace

TEST(Json, CompactFormMatchesPythonBytes) {
    EXPECT_EQ(json_dumps(sample()),
              R"({"a": 1, "b": [1, 2.5, "\u00e9\ud83d\ude00", 1700000000.0, 1e-05, 1e+16, 0.1], )"
              R"("c": {"x": null, "y": true, "z": {}}, "d": "line\n\"q\"\\\t\u0001\u007f", "e": []})");
    EXPECT_EQ(json_dumps(sample(), JsonStyle::CompactUtf8),
              "{\"a\": 1, \"b\": [1, 2.5, \"é😀\", 1700000000.0, 1e-05, 1e+16, 0.1], "
              "\"c\": {\"x\": null, \"y\": true, \"z\": {}}, \"d\": \"line\\n\\\"q\\\"\\\\\\t\\u0001\x7f\", \"e\": []}");
}

TEST(Json, IndentedFormMatchesPythonBytes) {
    const std::string ascii =
        "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2.5,\n    \"\\u00e9\\ud83d\\ude00\",\n    1700000000.0,\n"
        "    1e-05,\n    1e+16,\n    0.1\n  ],\n  \"c\": {\n    \"x\": null,\n    \"y\": true,\n    \"z\": {}\n  },\n"
        "  \"d\": \"line\\n\\\"q\\\"\\\\\\t\\u0001\\u007f\",\n  \"e\": []\n}";
    EXPECT_EQ(json_dumps_indented(sample(), 2, true), ascii);
    const std::string utf8 = json_dumps_indented(sample(), 2, false);
    EXPECT_NE(utf8.find("\"é😀\""), std::string::npos);
    EXPECT_NE(utf8.find("\\u0001\x7f\""), std::string::npos);
}

TEST(Json, InvalidUtf8BecomesReplacementAndBinaryHasNoText) {
    Json j = std::string("a\xff" "b");
    EXPECT_EQ(json_dumps(j), "\"a\\ufffdb\"");
    EXPECT_EQ(json_dumps(j, JsonStyle::CompactUtf8), "\"a\xEF\xBF\xBD" "b\"");
    EXPECT_THROW(json_dumps(Json::binary({1, 2})), std::invalid_argument);
}

TEST(Json, Truthiness) {
    for (const char* f : {"null", "false", "0", "0.0", "\"\"", "[]", "{}"}) EXPECT_FALSE(truthy(Json::parse(f))) << f;
    for (const char* t : {"true", "1", "-0.5", "\"0\"", "[0]", "{\"a\":0}"}) EXPECT_TRUE(truthy(Json::parse(t))) << t;
}

TEST(Text, CodePointsNotUtf16Units) {
    const QString s = QString::fromUtf8("a😀b😀c");
    EXPECT_EQ(s.size(), 7);
    EXPECT_EQ(len_chars(s), 5);
    EXPECT_EQ(cut_chars(s, 2), QString::fromUtf8("a😀"));
    EXPECT_EQ(cut_chars(s, 0), QString());
    EXPECT_EQ(cut_chars(s, 99), s);
    EXPECT_EQ(last_chars(s, 2), QString::fromUtf8("😀c"));
    EXPECT_EQ(decode_utf8_lossy("ok\xc3"), QString::fromUtf8("ok\xEF\xBF\xBD"));
}

TEST(Text, PythonStripAndTitle) {
    EXPECT_EQ(strip(QString::fromUtf8("\u00a0\u3000 x y\t\n\u2009")), QStringLiteral("x y"));
    EXPECT_EQ(strip(QStringLiteral("   ")), QString());
    EXPECT_EQ(strip_chars(QStringLiteral("--ab-"), QStringLiteral("-")), QStringLiteral("ab"));
    EXPECT_EQ(title(QString::fromUtf8(" héllo wörld 3rd o'neil ǆx")), QString::fromUtf8(" Héllo Wörld 3Rd O'Neil ǅx"));
}

TEST(Text, StringReprLikePython) {
    struct { const char* text; const char* repr; } cases[] = {
        {"Pen", "'Pen'"}, {"it's", "\"it's\""}, {"it's \"x\"", "'it\\'s \"x\"'"}, {"a\\b", "'a\\\\b'"},
        {"l1\nl2\t\r", "'l1\\nl2\\t\\r'"}, {"\x07\x7f", "'\\x07\\x7f'"}, {"", "''"},
        {"h\u00e9 \u0928\u092e", "'h\u00e9 \u0928\u092e'"}, {"\u200b\u00a0", "'\\u200b\\xa0'"}, {"\U0001F4CA", "'\U0001F4CA'"}};
    for (const auto& c : cases) EXPECT_EQ(py_repr(QString::fromUtf8(c.text)), QString::fromUtf8(c.repr)) << c.text;
}

TEST(Text, FloatsAndRoundingLikePython) {
    struct { double v; const char* repr; } reprs[] = {
        {1700000000.0, "1700000000.0"}, {1e-05, "1e-05"}, {0.0001, "0.0001"}, {1e16, "1e+16"},
        {123456789012345678.0, "1.2345678901234568e+17"}, {1.5e-7, "1.5e-07"}, {100.0, "100.0"},
        {3.14, "3.14"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {0.0, "0.0"}};
    for (const auto& r : reprs) EXPECT_EQ(py_float(r.v), r.repr);

    struct { double v; int n; const char* fixed; double rounded; } rounds[] = {
        {2.5, 0, "2", 2.0}, {3.5, 0, "4", 4.0}, {0.125, 2, "0.12", 0.12}, {2.675, 2, "2.67", 2.67},
        {1.005, 2, "1.00", 1.0}, {12.345, 1, "12.3", 12.3}};
    for (const auto& r : rounds) {
        EXPECT_EQ(format_fixed(r.v, r.n), r.fixed) << r.v;
        EXPECT_EQ(round_half_even(r.v, r.n), r.rounded) << r.v;
    }
    EXPECT_EQ(round_to_int(2.5), 2);
    EXPECT_EQ(round_to_int(-3.5), -4);
}

TEST(Names, RepositoryNameRule) {
    const std::vector<std::pair<QString, bool>> names = {
        {"my-site-1215-101010", true}, {"Site_2.v1", true}, {"...", true},        {"", false},
        {".", false},                  {"..", false},       {"a/b", false},       {"..\\x", false},
        {"my site", false},            {"repo.git", false}, {"Repo.GIT", false},  {"s\u00efte", false},
        {"a:b", false},                {"a\tb", false},     {QString(101, 'a'), false}, {QString(100, 'a'), true},
    };
    for (const auto& [n, ok] : names) EXPECT_EQ(valid_repo_name(n), ok) << n.toStdString();
}
