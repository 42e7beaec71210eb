#include "calvast/highlighter.h"

#include <QColor>
#include <QFont>

namespace calvast {

CodeHighlighter::CodeHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc), lang(QStringLiteral("html")) {
    set_lang(QStringLiteral("html"));
}

void CodeHighlighter::set_lang(const QString& l) {
    lang = l;
    const auto fmt = [](const char* color, bool bold = false, bool italic = false) {
        QTextCharFormat f;
        f.setForeground(QColor(QString::fromLatin1(color)));
        if (bold) f.setFontWeight(QFont::Bold);
        if (italic) f.setFontItalic(true);
        return f;
    };
    static const char* quoted = R"("[^"]*"|'[^']*')";
    std::vector<std::pair<const char*, QTextCharFormat>> table;
    if (l == "html") {
        table = {{R"(</?[\w-]+)", fmt("#FF6B7D", true)},
                 {R"(\b[\w-]+(?==))", fmt("#F5C542")},
                 {quoted, fmt("#7FDBA0")},
                 {R"(/?>)", fmt("#FF6B7D", true)}};
    } else if (l == "css") {
        table = {{R"([.#]?[\w-]+(?=[^{}]*\{))", fmt("#FF6B7D")},
                 {R"([\w-]+(?=\s*:))", fmt("#F5C542")},
                 {R"(#[0-9a-fA-F]{3,8}\b|\b\d+(\.\d+)?(px|rem|em|%|vh|vw|s|ms|deg)?\b)", fmt("#7FB7FF")},
                 {quoted, fmt("#7FDBA0")}};
    } else if (l == "js") {
        table = {{R"(\b(const|let|var|function|return|if|else|for|while|new|class|import|export|from|async|await|try|catch|throw|document|window|true|false|null|undefined|this|addEventListener)\b)",
                  fmt("#FF6B7D", true)},
                 {R"(\b\d+(\.\d+)?\b)", fmt("#7FB7FF")},
                 {R"("[^"]*"|'[^']*'|`[^`]*`)", fmt("#7FDBA0")},
                 {R"(\b[A-Za-z_]\w*(?=\())", fmt("#F5C542")}};
    }
    rules_.clear();
    for (auto& [pattern, f] : table) rules_.emplace_back(QRegularExpression(QString::fromLatin1(pattern)), f);
    cmt_ = fmt("#6C6975", false, true);
    rehighlight();
}

void CodeHighlighter::highlightBlock(const QString& text) {
    const auto paint = [&](const QRegularExpression& re, const QTextCharFormat& f) {
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            setFormat(m.capturedStart(), m.capturedLength(), f);
        }
    };
    for (const auto& [re, f] : rules_) paint(re, f);
    const char* comment = lang == "html" ? "<!--.*?-->" : lang == "css" ? R"(/\*.*?\*/)" : lang == "js" ? R"(//[^\n]*|/\*.*?\*/)" : nullptr;
    if (comment) paint(QRegularExpression(QString::fromLatin1(comment)), cmt_);
}

}  // namespace calvast
#include "calvast/moc_highlighter.cpp"
