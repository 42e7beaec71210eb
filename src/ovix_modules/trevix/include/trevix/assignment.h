#pragma once
// Assignment PDF generator: cover, contents, numbered sections, references, running header
// and footer, A4.
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace trevix {

struct Item {
    QString kind;  // "h1", "h2", "h3", "bullet", "body"
    QString text;
};

struct ParaStyle {
    QString name;
    QString font;  // "Times-Roman" or "Times-Bold"
    double size = 10;
    double leading = 0;  // 0: 1.2 times the size
    enum Align { Left, Center, Justify } align = Left;
    double space_before = 0;
    double space_after = 0;
    double left_indent = 0;
    QString color = QStringLiteral("#000000");
};

class AssignmentGenerator {
public:
    AssignmentGenerator();
    std::map<QString, ParaStyle> _styles() const;
    std::vector<Item> _parse(const QString& text) const;
    // The output path, or "Error: " + message.
    QString build_pdf(const QString& title, const QString& student_name, const QString& subject,
                      const QString& content, const std::optional<QString>& output_filename = std::nullopt);
};

// "&" "<" ">" as character references.
QString escape_markup(const QString& text);

}  // namespace trevix
