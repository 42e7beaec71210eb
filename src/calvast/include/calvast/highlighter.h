#pragma once
// Line-by-line colouring of HTML, CSS and JavaScript for the studio's read-only code view.
#include <QRegularExpression>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <utility>
#include <vector>

class QTextDocument;

namespace calvast {

class CodeHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit CodeHighlighter(QTextDocument* doc);

    // "html", "css" or "js"; any other value shows the text plain. Recolours at once.
    void set_lang(const QString& lang);

    QString lang;

protected:
    void highlightBlock(const QString& text) override;

private:
    std::vector<std::pair<QRegularExpression, QTextCharFormat>> rules_;
    QTextCharFormat cmt_;
};

}  // namespace calvast
