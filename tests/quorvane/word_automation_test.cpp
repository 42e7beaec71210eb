// Word and PowerPoint driven through their automation, on the fake programs: the calls in
// order, what the documents hold afterwards, the answers, and the roads without them.
#include "fixture.h"

#include "automation.h"
#include "zuvo/office_word.h"
#include "zuvo/synthetic_input.h"
#include "zuvo_test/fake_office_word.h"
#include "zuvo_test/fake_synthetic_input.h"

namespace {

namespace p = zuvo::platform;
using qtest::Json;
using qtest::OfficeTest;

class WordAutomation : public OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        keys.windows = &windows;
        p::set_synthetic_input(&keys);
        p::set_word_automation(&word);
        p::set_powerpoint_automation(&ppt);
    }
    void TearDown() override {
        p::set_synthetic_input(nullptr);
        p::set_word_automation(nullptr);
        p::set_powerpoint_automation(nullptr);
        OfficeTest::TearDown();
    }
    // Word's calls after the connection (CoInitialize and the attach).
    QStringList word_calls() const {
        QStringList l = word.log();
        if (l.value(0) == "CoInitialize()" && l.value(1) == "GetActiveObject('Word.Application')") l = l.mid(2);
        return l;
    }
    QStringList ppt_calls() const {
        QStringList l = ppt.log();
        if (l.value(0) == "CoInitialize()" && l.value(1) == "GetActiveObject('PowerPoint.Application')") l = l.mid(2);
        return l;
    }
    void fresh() {
        word.clear_log();
        ppt.clear_log();
        keys.clear_calls();
    }

    p::FakeWord word;
    p::FakePowerPoint ppt;
    p::FakeSyntheticInput keys;
};

TEST_F(WordAutomation, ConnectionAttachesOrStartsWordAndElseTakesTheClipboardRoad) {
    // Running: attached, visibility left alone.
    EXPECT_EQ(text("word_get_position"), QStringLiteral("📄 Word Position:\n  Page:   1 / 1\n  Line:   1\n  Column: -1"));
    EXPECT_EQ(word.log().mid(0, 2), QStringList({"CoInitialize()", "GetActiveObject('Word.Application')"}));
    EXPECT_EQ(word.started, 0);
    // Not running: started visible, with no document open.
    fresh();
    word.is_running = false;
    EXPECT_EQ(text("word_type_text", {{"text", "hi"}}), QStringLiteral("❌ Error: This command is not available because no document is open."));
    EXPECT_EQ(word.log(), QStringList({"CoInitialize()", "GetActiveObject('Word.Application')", "Dispatch('Word.Application')", "Visible = True", "ActiveDocument"}));
    EXPECT_TRUE(word.visible);
    EXPECT_EQ(word.started, 1);
    // No Word to be had (cannot start, COM refuses the thread, no COM at all): the clipboard
    // road, which needs a Word or Writer window in front.
    const auto writer = windows.add("Untitled 1 - LibreOffice Writer");
    windows.active_id = writer;
    for (int road = 0; road < 3; ++road) {
        fresh();
        word.is_running = false;
        word.can_start = road != 0;
        word.fail.clear();
        if (road == 1) word.fail["CoInitialize"] = "CoInitialize has not been called.";
        facilities.office_automation = road != 2;
        reload();
        EXPECT_EQ(text("word_type_text", {{"text", "hi"}, {"bold", true}, {"new_line", false}}), QStringLiteral("✅ Text type kiya (clipboard method)")) << road;
        EXPECT_EQ(keys.log(), QStringList({"chord ctrl+v"})) << road;
        EXPECT_EQ(word.started, 1) << road;
        if (road == 2) {
            EXPECT_TRUE(word.log().isEmpty());
        }
    }
    windows.active_id = windows.add("notes.txt - Mousepad");
    EXPECT_EQ(text("word_type_text", {{"text", "hi"}}), QStringLiteral("❌ Word open nahi hai"));
}

TEST_F(WordAutomation, TypeTextRoads) {
    struct Case {
        Json args;
        QStringList calls;
        QString answer;
    };
    const QString saved = "ActiveDocument.Save()";
    const std::vector<Case> cases = {
        {{{"text", "Intro"}, {"heading_level", 2}, {"bold", true}, {"new_line", false}},
         {"ActiveDocument", "ActiveDocument.Styles('Heading 2')", "Selection.Style = 'Heading 2'", "Selection.TypeText('Intro')", "Selection.TypeParagraph()", saved},
         "✅ 'Intro' add ho gaya"},
        {{{"text", "Big"}, {"bold", true}, {"font_size", 14}},
         {"ActiveDocument", "Selection.Font.Bold = True", "Selection.Font.Size = 14", "Selection.TypeText('Big')", "Selection.TypeParagraph()",
          "Selection.Font.Bold = False", "Selection.Font.Italic = False", "Selection.Font.Size = 11", saved},
         "✅ 'Big' add ho gaya"},
        {{{"text", "x"}, {"heading_level", -1}, {"italic", true}, {"font_size", 12.5}, {"new_line", false}},
         {"ActiveDocument", "Selection.Font.Italic = True", "Selection.Font.Size = 12", "Selection.TypeText('x')", "Selection.Font.Bold = False",
          "Selection.Font.Italic = False", "Selection.Font.Size = 11", saved},
         "✅ 'x' add ho gaya"},
        {{{"text", "x"}, {"heading_level", 12}}, {"ActiveDocument", "ActiveDocument.Styles('Heading 12')"},
         "❌ Error: The requested member of the collection does not exist."},
    };
    for (const Case& c : cases) {
        fresh();
        EXPECT_EQ(text("word_type_text", c.args), c.answer) << c.args.dump();
        EXPECT_EQ(word_calls(), c.calls) << c.args.dump();
    }
    EXPECT_EQ(word.text, "Intro\rBig\rx");
    EXPECT_EQ(word.style, "Heading 2");  // never set back
    EXPECT_FALSE(word.font.bold);
    EXPECT_FALSE(word.font.italic);
    EXPECT_EQ(word.font.size, 11);
    EXPECT_EQ(word.saves, 3);
    // A failing save: typed, not saved, the font already reset.
    fresh();
    word.fail["ActiveDocument.Save"] = "The file is read-only.";
    EXPECT_EQ(text("word_type_text", {{"text", "y"}}), QStringLiteral("❌ Error: The file is read-only."));
    EXPECT_EQ(word.saves, 3);
    EXPECT_TRUE(word.text.endsWith("y\r"));
    EXPECT_TRUE(keys.calls().empty());
    // Wrong argument types fail the call.
    EXPECT_TRUE(call("word_type_text", {{"text", 5}}).failed);
    EXPECT_TRUE(call("word_type_text", {{"text", "a"}, {"font_size", "big"}}).failed);
}

TEST_F(WordAutomation, AnswersCutTheTextAtFiftyCodePoints) {
    const QString fifty = QString("😀").repeated(25) + QString("अ").repeated(25);  // 75 UTF-16 units
    EXPECT_EQ(text("word_type_text", {{"text", zuvo::u8(fifty)}}), "✅ '" + fifty + "' add ho gaya");
    EXPECT_EQ(text("word_type_text", {{"text", zuvo::u8(fifty + "b")}}), "✅ Text add ho gaya: '" + fifty + "...'");
    EXPECT_EQ(text("word_type_text", {{"text", zuvo::u8("b" + fifty)}}), "✅ Text add ho gaya: 'b" + zuvo::cut_chars(fifty, 49) + "...'");
}

TEST_F(WordAutomation, TablesHaveAWhiteBoldHeaderAndCutTheirData) {
    EXPECT_EQ(text("word_insert_table", {{"rows", 3}, {"cols", 2}}), QStringLiteral("✅ 3×2 table insert ho gaya"));
    EXPECT_EQ(word_calls(), QStringList({"ActiveDocument", "Selection.Tables.Add(Selection.Range, 3, 2)", "Table.Borders.Enable = True",
                                         "Table.Cell(1, 1).Range.Font.Bold = True", "Table.Cell(1, 1).Shading.BackgroundPatternColor = 4485828",
                                         "Table.Cell(1, 1).Range.Font.Color = 16777215", "Table.Cell(1, 2).Range.Font.Bold = True",
                                         "Table.Cell(1, 2).Shading.BackgroundPatternColor = 4485828", "Table.Cell(1, 2).Range.Font.Color = 16777215",
                                         "ActiveDocument.Save()"}));
    ASSERT_EQ(word.tables.size(), 1u);
    EXPECT_TRUE(word.tables[0].borders);
    EXPECT_TRUE(word.tables[0].cells[0][1].font.bold);
    EXPECT_EQ(word.tables[0].cells[0][1].font.color, 16777215);
    EXPECT_FALSE(word.tables[0].cells[1][0].font.bold);
    EXPECT_EQ(word.tables[0].cells[1][0].shading, -16777216);

    // Rows beyond the table, short rows, a text row cut into characters, values as text,
    // a fractional size cut toward zero.
    struct Case {
        Json args;
        std::vector<std::vector<QString>> cells;
        QString answer;
    };
    const std::vector<Case> cases = {
        {{{"rows", 3}, {"cols", 2}, {"data", {{"Name", "Qty"}, {"Pen"}, "abc", {"x", "y"}}}},
         {{"Name", "Qty"}, {"Pen", ""}, {"a", "b"}},
         "✅ 3×2 table insert ho gaya"},
        {{{"rows", 2.7}, {"cols", 3}, {"data", {{25, 2.5, true}, {nullptr, 3.0, "z", "extra"}}}},
         {{"25", "2.5", "True"}, {"None", "3.0", "z"}},
         "✅ 2×3 table insert ho gaya"},
        {{{"rows", 1}, {"cols", 1}, {"data", Json::array()}}, {{""}}, "✅ 1×1 table insert ho gaya"},
    };
    for (const Case& c : cases) {
        word.tables.clear();
        EXPECT_EQ(text("word_insert_table", c.args), c.answer) << c.args.dump();
        ASSERT_EQ(word.tables.size(), 1u);
        std::vector<std::vector<QString>> got;
        for (const auto& row : word.tables[0].cells) {
            got.emplace_back();
            for (const auto& cell : row) got.back().push_back(cell.text);
        }
        EXPECT_EQ(got, c.cells) << c.args.dump();
        EXPECT_TRUE(word.tables[0].cells[0][0].font.bold);  // the header keeps its look
    }
    // Failures inside the guard: the table stays, nothing is saved.
    const int saves = word.saves;
    for (const auto& [args, answer] : std::vector<std::pair<Json, QString>>{
             {{{"rows", 2}, {"cols", 2}, {"data", {{"a"}, 5}}}, "❌ Error: 'int' object is not subscriptable"},
             {{{"rows", 2}, {"cols", 0}}, "❌ Error: The number must be between 1 and 63."},
         }) {
        word.tables.clear();
        EXPECT_EQ(text("word_insert_table", args), answer) << args.dump();
    }
    EXPECT_EQ(word.saves, saves);
    for (const Json& bad : {Json{{"rows", "2"}, {"cols", 2}}, Json{{"rows", 2}, {"cols", 2}, {"data", "ab"}}, Json{{"cols", 2}}})
        EXPECT_TRUE(call("word_insert_table", bad).failed) << bad.dump();
}

TEST_F(WordAutomation, FormatFindsTheNextOccurrenceAndColoursIt) {
    for (const auto& [hex, number] : std::vector<std::pair<const char*, long long>>{
             {"00FF00", 65280}, {"FF0000", 255}, {"c47244", 4485828}, {"4472C4", 12874308}, {"0000FFzz", 16711680}})
        EXPECT_EQ(quorvane::word_colour(hex), number) << hex;
    for (const char* bad : {"#00FF00", "0F0", "GG0000", ""}) EXPECT_THROW(quorvane::word_colour(bad), std::runtime_error) << bad;

    word.text = "Alpha beta gamma beta";
    EXPECT_EQ(text("word_format_text", {{"text_to_find", "BETA"}, {"bold", true}, {"color", "00FF00"}, {"size", 14}}),
              QStringLiteral("✅ 'BETA' format ho gaya"));
    EXPECT_EQ(word_calls(), QStringList({"ActiveDocument", "Selection.Find.ClearFormatting()", "Selection.Find.Replacement.ClearFormatting()",
                                         "Selection.Find.Text = 'BETA'", "Selection.Find.Forward = True", "Selection.Find.MatchCase = False",
                                         "Selection.Find.Execute()", "Selection.Font.Bold = True", "Selection.Font.Size = 14",
                                         "Selection.Font.Color = 65280", "ActiveDocument.Save()"}));
    EXPECT_EQ(word.font.color, 65280);
    EXPECT_EQ(word.cursor, 10);
    // Only the text: found, selected, saved, nothing formatted.
    fresh();
    EXPECT_EQ(text("word_format_text", {{"text_to_find", "beta"}}), QStringLiteral("✅ 'beta' format ho gaya"));
    EXPECT_EQ(word_calls().mid(7), QStringList({"ActiveDocument.Save()"}));
    EXPECT_EQ(word.cursor, 21);
    // A colour with a number sign: the selection has moved, nothing saved.
    word.cursor = 0;
    fresh();
    EXPECT_EQ(text("word_format_text", {{"text_to_find", "gamma"}, {"color", "#00FF00"}}), QStringLiteral("❌ Error: invalid literal for int() with base 16: '#0'"));
    EXPECT_EQ(word.selected, "gamma");
    EXPECT_EQ(word.saves, 2);
    EXPECT_FALSE(word_calls().contains("ActiveDocument.Save()"));
    // Not found.
    fresh();
    EXPECT_EQ(text("word_format_text", {{"text_to_find", "delta"}, {"bold", true}}), QStringLiteral("❌ 'delta' nahi mila"));
    EXPECT_EQ(word_calls().last(), "Selection.Find.Execute()");
    EXPECT_EQ(word.saves, 2);
    EXPECT_TRUE(call("word_format_text", {{"text_to_find", "a"}, {"color", 255}}).failed);
}

TEST_F(WordAutomation, PositionReadsPageLineColumnAndPages) {
    word.page = 2;
    word.pages = 5;
    word.line = 17;
    word.column = 3;
    EXPECT_EQ(text("word_get_position"), QStringLiteral("📄 Word Position:\n  Page:   2 / 5\n  Line:   17\n  Column: 3"));
    EXPECT_EQ(word_calls(), QStringList({"Selection.Information(3)", "Selection.Information(10)", "Selection.Information(16)", "ActiveDocument",
                                         "ActiveDocument.ComputeStatistics(2)"}));
    EXPECT_EQ(quorvane::location_get("word_page"), 2);
    EXPECT_EQ(word.saves, 0);
    word.has_document = false;
    word.page = 4;
    EXPECT_EQ(text("word_get_position"), QStringLiteral("❌ Error: This command is not available because no document is open."));
    EXPECT_EQ(quorvane::location_get("word_page"), 2);
}

TEST_F(WordAutomation, TheThirtyTwoButtons) {
    windows.active_id = windows.add("Report.docx - Word");
    const std::vector<std::pair<const char*, const char*>> table = {
        {"bold", "chord ctrl+b"}, {"italic", "chord ctrl+i"}, {"underline", "chord ctrl+u"}, {"align_left", "chord ctrl+l"},
        {"align_center", "chord ctrl+e"}, {"align_right", "chord ctrl+r"}, {"justify", "chord ctrl+j"}, {"save", "chord ctrl+s"},
        {"undo", "chord ctrl+z"}, {"redo", "chord ctrl+y"}, {"find", "chord ctrl+f"}, {"replace", "chord ctrl+h"},
        {"print", "chord ctrl+p"}, {"select_all", "chord ctrl+a"}, {"copy", "chord ctrl+c"}, {"paste", "chord ctrl+v"},
        {"cut", "chord ctrl+x"}, {"page_break", "chord ctrl+enter"}, {"new_line", "press enter"}, {"tab", "press tab"},
        {"font_bigger", "chord ctrl+shift+."}, {"font_smaller", "chord ctrl+shift+,"}, {"heading1", "chord ctrl+alt+1"},
        {"heading2", "chord ctrl+alt+2"}, {"heading3", "chord ctrl+alt+3"}, {"normal_style", "chord ctrl+shift+n"},
        {"spell_check", "press f7"}, {"bullet_list", "Selection.Range.ListFormat.ApplyBulletDefault()"},
        {"numbered_list", "Selection.Range.ListFormat.ApplyNumberDefault()"}, {"insert_table", "chord ctrl+f5"},
        {"zoom_in", "chord ctrl+="}, {"zoom_out", "chord ctrl+-"}};
    QStringList names;
    for (const auto& [name, action] : table) {
        names << name;
        fresh();
        EXPECT_EQ(text("word_click_button", {{"button_name", name}}), QStringLiteral("✅ '") + name + "' button click hua");
        const QString done = QString(action).startsWith("Selection") ? word_calls().join("|") : keys.log().join("|");
        EXPECT_EQ(done, action) << name;
    }
    EXPECT_EQ(quorvane::word_button_names(), names);
    EXPECT_EQ(word.list_formats, QStringList({"bullet", "number"}));
    // Case of the name is kept in the answer.
    fresh();
    EXPECT_EQ(text("word_click_button", {{"button_name", "BOLD"}}), QStringLiteral("✅ 'BOLD' button click hua"));
    EXPECT_EQ(keys.log(), QStringList({"chord ctrl+b"}));
    EXPECT_EQ(text("word_click_button", {{"button_name", "align center"}}),
              QStringLiteral("❌ Unknown button: align center. Available: ") + names.join(", "));
    // Word's automation failing on a list button fails the call.
    word.fail["Selection.Range.ListFormat.ApplyNumberDefault"] = "This command is not available.";
    EXPECT_TRUE(call("word_click_button", {{"button_name", "numbered_list"}}).failed);
    // A list button without Word; without keys even a list button answers the missing library.
    facilities.office_automation = false;
    reload();
    fresh();
    EXPECT_EQ(text("word_click_button", {{"button_name", "bullet_list"}}), QStringLiteral("❌ Word open nahi hai"));
    facilities.office_automation = true;
    facilities.keys = false;
    reload();
    EXPECT_EQ(text("word_click_button", {{"button_name", "numbered_list"}}), quorvane::keys_missing_text());
    EXPECT_TRUE(word.log().isEmpty());
    EXPECT_TRUE(keys.calls().empty());
}

TEST_F(WordAutomation, AddSlideAtTheEndOrAtAPosition) {
    ppt.slides.resize(5);
    EXPECT_EQ(text("ppt_add_slide", {{"title", "Costs"}}), QStringLiteral("✅ Slide 6 add ho gayi: 'Costs'"));
    EXPECT_EQ(ppt_calls(), QStringList({"ActivePresentation", "ActivePresentation.Slides.Count", "ActivePresentation.Slides.Add(6, 2)",
                                        "Slide.Shapes.Title.TextFrame.TextRange.Text = 'Costs'", "Slide.Shapes(2).TextFrame.TextRange.Text = ''",
                                        "ActivePresentation.Save()"}));
    ASSERT_EQ(ppt.slides.size(), 6u);
    EXPECT_EQ(ppt.slides[5].title, "Costs");
    EXPECT_EQ(ppt.slides[5].layout, 2);
    EXPECT_EQ(ppt.slides[5].body, "");

    struct Case {
        Json args;
        size_t at;  // where the slide lands
        QString body;
        QString answer;
    };
    QStringList twenty;
    Json many = Json::array();
    for (int i = 1; i <= 20; ++i) {
        many.push_back(std::to_string(i));
        twenty << QStringLiteral("• %1\r").arg(i);
    }
    const std::vector<Case> cases = {
        {{{"title", "First"}, {"slide_index", 1}, {"content", "a\n\n  b  "}}, 0, "• a\r•   b  \r", "✅ Slide 1 add ho gayi: 'First'"},
        {{{"title", "B"}, {"slide_index", 2.9}, {"content", "ignored"}, {"bullets", {"x", " ", "y"}}}, 1, "• x\r• y\r", "✅ Slide 2 add ho gayi: 'B'"},
        {{{"title", "E"}, {"bullets", Json::array()}, {"content", ""}}, 8, "", "✅ Slide 9 add ho gayi: 'E'"},
        {{{"title", "M"}, {"bullets", many}}, 9, twenty.join(""), "✅ Slide 10 add ho gayi: 'M'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text("ppt_add_slide", c.args), c.answer) << c.args.dump();
        ASSERT_GT(ppt.slides.size(), c.at);
        EXPECT_EQ(ppt.slides[c.at].body, c.body) << c.args.dump();
        EXPECT_EQ(ppt.slides[c.at].title, zuvo::qs(c.args["title"].get<std::string>()));
    }
    EXPECT_EQ(ppt.saves, 5);
}

TEST_F(WordAutomation, AddSlideFailures) {
    ppt.slides.resize(2);
    struct Case {
        std::function<void()> script;
        Json args;
        QString answer;
        size_t slides;
    };
    const std::vector<Case> cases = {
        {[] {}, {{"title", "t"}, {"slide_index", 0}}, "❌ Error: Slides.Add : Integer out of range. 0 is not in the valid range of 1 to 3.", 2},
        {[] {}, {{"title", "t"}, {"slide_index", 4}}, "❌ Error: Slides.Add : Integer out of range. 4 is not in the valid range of 1 to 3.", 2},
        {[] {}, {{"title", "t"}, {"bullets", {"a", 5}}}, "❌ Error: 'int' object has no attribute 'strip'", 3},
        {[this] { ppt.fail["ActivePresentation.Save"] = "Access denied."; }, {{"title", "u"}}, "❌ Error: Access denied.", 4},
        {[this] { ppt.fail = {{"CoInitialize", "CoInitialize failed."}}; }, {{"title", "u"}}, "❌ Error: CoInitialize failed.", 4},
        {[this] { ppt.fail.clear(); ppt.has_presentation = false; }, {{"title", "u"}},
         "❌ Error: Application.ActivePresentation : Invalid request.  There is no active presentation.", 4},
        {[this] { ppt.is_running = false; }, {{"title", "u"}}, "❌ PowerPoint open nahi hai", 4},
        {[this] { ppt.is_running = true; ppt.fail = {{"GetActiveObject", "Operation unavailable"}}; }, {{"title", "u"}}, "❌ PowerPoint open nahi hai", 4},
    };
    for (const Case& c : cases) {
        c.script();
        fresh();
        EXPECT_EQ(text("ppt_add_slide", c.args), c.answer) << c.args.dump();
        EXPECT_EQ(ppt.slides.size(), c.slides) << c.args.dump();
    }
    EXPECT_EQ(ppt.log(), QStringList({"CoInitialize()", "GetActiveObject('PowerPoint.Application')"}));
    EXPECT_EQ(ppt.saves, 0);
    EXPECT_EQ(ppt.slides[2].title, "t");  // added and titled before the bad bullet
    EXPECT_TRUE(call("ppt_add_slide", {{"content", "x"}}).failed);
    EXPECT_TRUE(call("ppt_add_slide", {{"title", "x"}, {"bullets", "a"}}).failed);
}

// With the system backends of this machine every road answers its text and sends nothing.
TEST_F(WordAutomation, LinuxBackendsGiveTheNotReachableTexts) {
    p::set_word_automation(nullptr);
    p::set_powerpoint_automation(nullptr);
    windows.active_id = windows.add("Untitled 1 - LibreOffice Writer");
    EXPECT_FALSE(p::word_automation().available());
    EXPECT_FALSE(p::powerpoint_automation().available());
    EXPECT_THROW(p::word_automation().create(), p::OfficeError);
    for (const bool com : {true, false}) {
        facilities.office_automation = com;
        reload();
        for (const auto& [tool, args, answer] : std::vector<std::tuple<const char*, Json, QString>>{
                 {"word_insert_table", {{"rows", 2}, {"cols", 2}}, "❌ Word open nahi hai"},
                 {"word_format_text", {{"text_to_find", "x"}}, "❌ Word open nahi hai"},
                 {"word_get_position", Json::object(), "📄 Word position unknown"},
                 {"word_click_button", {{"button_name", "bullet_list"}}, "❌ Word open nahi hai"},
                 {"word_click_button", {{"button_name", "numbered_list"}}, "❌ Word open nahi hai"},
                 {"ppt_add_slide", {{"title", "t"}}, com ? QStringLiteral("❌ PowerPoint open nahi hai") : quorvane::com_missing_text()},
             })
            EXPECT_EQ(text(tool, args), answer) << tool << com;
        EXPECT_TRUE(keys.calls().empty());
        // Typing falls back to the clipboard into the Writer window.
        EXPECT_EQ(text("word_type_text", {{"text", "x"}}), QStringLiteral("✅ Text type kiya (clipboard method)"));
        keys.clear_calls();
    }
    EXPECT_TRUE(word.log().isEmpty());
    EXPECT_TRUE(ppt.log().isEmpty());
}

}  // namespace
