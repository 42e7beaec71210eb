#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "calvast/highlighter.h"

using calvast::CodeHighlighter;

namespace {

// Colour (and "b"/"i" marks) of each character of the first line, "-" where nothing is set.
QString paint_of(QTextDocument& doc, int line = 0) {
    const QTextBlock b = doc.findBlockByNumber(line);
    const QString text = b.text();
    QStringList out;
    for (int i = 0; i < text.size(); ++i) out << "-";
    for (const auto& r : b.layout()->formats()) {
        QString tag = r.format.foreground().color().name().toUpper();
        if (r.format.fontWeight() == QFont::Bold) tag += "b";
        if (r.format.fontItalic()) tag += "i";
        for (int i = r.start; i < r.start + r.length && i < text.size(); ++i) out[i] = tag;
    }
    return out.join(' ');
}

// The colour tag at character `i` of `line`.
QString at(QTextDocument& doc, int i, int line = 0) { return paint_of(doc, line).split(' ')[i]; }

const QString PINKB = "#FF6B7Db", AMBER = "#F5C542", GREEN = "#7FDBA0", BLUE = "#7FB7FF", GREY = "#6C6975i";

}  // namespace

TEST(Highlighter, HtmlByDefault) {
    QTextDocument doc("<a href='x'>text</a>\n<a href = 'y'>\n<!-- <b>x</b> -->\n<!-- open\nclose -->");
    CodeHighlighter hl(&doc);
    EXPECT_EQ(hl.lang, "html");
    const QString line = "<a href='x'>text</a>";
    EXPECT_EQ(at(doc, 0), PINKB);
    EXPECT_EQ(at(doc, 1), PINKB);
    EXPECT_EQ(at(doc, 3), AMBER);
    EXPECT_EQ(at(doc, 8), GREEN);
    EXPECT_EQ(at(doc, 10), GREEN);
    EXPECT_EQ(at(doc, 11), PINKB);
    EXPECT_EQ(at(doc, 13), "-");
    EXPECT_EQ(at(doc, 3, 1), "-");  // blanks around "=": no attribute name
    for (const QString& c : paint_of(doc, 2).split(' ')) EXPECT_EQ(c, GREY);
    EXPECT_NE(at(doc, 0, 3), GREY);
    EXPECT_NE(at(doc, 6, 4), GREY);
}

TEST(Highlighter, CssRules) {
    QTextDocument doc(".card h2 {\ncolor: #fff;\na: 1.5s 300ms 2rem 10px 50%; 1fr\n#cafe {\n/* c */ b {");
    CodeHighlighter hl(&doc);
    hl.set_lang("css");
    EXPECT_EQ(paint_of(doc, 0), "#FF6B7D #FF6B7D #FF6B7D #FF6B7D #FF6B7D - #FF6B7D #FF6B7D - -");
    EXPECT_EQ(at(doc, 0, 1), AMBER);
    EXPECT_EQ(at(doc, 7, 1), BLUE);
    EXPECT_EQ(at(doc, 10, 1), BLUE);
    const QString l2 = "a: 1.5s 300ms 2rem 10px 50%; 1fr";
    EXPECT_EQ(at(doc, l2.indexOf("1.5s") + 3, 2), BLUE);
    EXPECT_EQ(at(doc, l2.indexOf("300ms") + 4, 2), BLUE);
    EXPECT_EQ(at(doc, l2.indexOf("2rem") + 3, 2), BLUE);
    EXPECT_EQ(at(doc, l2.indexOf("10px") + 3, 2), BLUE);
    EXPECT_EQ(at(doc, l2.indexOf("50%"), 2), BLUE);
    EXPECT_EQ(at(doc, l2.indexOf("50%") + 2, 2), "-");
    EXPECT_EQ(at(doc, l2.indexOf("1fr"), 2), "-");
    EXPECT_EQ(at(doc, 1, 3), BLUE);  // hex-only id selector: the colour rule wins
    EXPECT_EQ(at(doc, 3, 4), GREY);
}

TEST(Highlighter, JsRulesAndComments) {
    QTextDocument doc("if (x) if(y) el.addEventListener(1)\nlet s = \"go(1) if\"; `t`\nu = 'http://x.io/a' + 1\n/* note */ a = 1; // note");
    CodeHighlighter hl(&doc);
    hl.set_lang("js");
    EXPECT_EQ(at(doc, 0), PINKB);
    EXPECT_EQ(at(doc, 7), AMBER);  // if( reads as a call
    EXPECT_EQ(at(doc, 16), AMBER);
    const QString l1 = "let s = \"go(1) if\"; `t`";
    EXPECT_EQ(at(doc, l1.indexOf("go"), 1), AMBER);
    EXPECT_EQ(at(doc, l1.indexOf("1)"), 1), GREEN);
    EXPECT_EQ(at(doc, l1.indexOf(" if\"") + 1, 1), GREEN);
    EXPECT_EQ(at(doc, l1.indexOf('`'), 1), GREEN);
    const QString l2 = "u = 'http://x.io/a' + 1";
    EXPECT_EQ(at(doc, l2.indexOf("//"), 2), GREY);
    EXPECT_EQ(at(doc, l2.size() - 1, 2), GREY);
    EXPECT_EQ(at(doc, 2, 3), GREY);
    EXPECT_EQ(at(doc, 11, 3), "-");
    EXPECT_EQ(at(doc, 15, 3), BLUE);
    EXPECT_EQ(at(doc, 18, 3), GREY);
}

TEST(Highlighter, OtherLanguagesStayPlain) {
    QTextDocument doc("<a href='x'> /* c */ if (x)");
    CodeHighlighter hl(&doc);
    for (const char* lang : {"none", "py", ""}) {
        hl.set_lang(lang);
        EXPECT_FALSE(paint_of(doc).contains('#')) << lang;
    }
}
