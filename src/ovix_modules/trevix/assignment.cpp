#include "trevix/assignment.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include "pdf_layout.h"
#include "trevix/module.h"
#include "zuvo/clock.h"
#include "zuvo/output_file.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace trevix {

namespace {

ParaStyle style(const char* name, const char* font, double size, double leading, ParaStyle::Align align,
                double before, double after, double indent, const char* color) {
    ParaStyle s;
    s.name = QLatin1String(name);
    s.font = QLatin1String(font);
    s.size = size;
    s.leading = leading;
    s.align = align;
    s.space_before = before;
    s.space_after = after;
    s.left_indent = indent;
    if (color) s.color = QLatin1String(color);
    return s;
}

const QRegularExpression::PatternOptions UNICODE_RE = QRegularExpression::UseUnicodePropertiesOption;

// Cut at every run of white space right after ".", "!", "?" or "।".
QStringList split_sentences(const QString& text) {
    static const QRegularExpression re(QStringLiteral("(?<=[.!?\u0964])\\s+"), UNICODE_RE);
    return text.split(re);
}

QDateTime local_now() { return QDateTime::fromMSecsSinceEpoch(qint64(zuvo::clock().wall() * 1000)); }

}  // namespace

QString escape_markup(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return t;
}

AssignmentGenerator::AssignmentGenerator() {
    need_folder(ASSIGN_DIR());
}

std::map<QString, ParaStyle> AssignmentGenerator::_styles() const {
    using A = ParaStyle;
    return {
        {"title", style("ATitle", "Times-Bold", 22, 30, A::Center, 0, 16, 0, "#1a1a2e")},
        {"subtitle", style("ASubtitle", "Times-Roman", 13, 0, A::Center, 0, 8, 0, "#444444")},
        {"meta", style("AMeta", "Times-Roman", 12, 0, A::Left, 0, 6, 0, "#333333")},
        {"h1", style("AH1", "Times-Bold", 14, 20, A::Left, 20, 12, 0, "#1a1a2e")},
        {"h2", style("AH2", "Times-Bold", 13, 18, A::Left, 14, 8, 0, "#16213e")},
        {"h3", style("AH3", "Times-Bold", 12, 17, A::Left, 10, 6, 0, "#0f3460")},
        {"body", style("ABody", "Times-Roman", 12, 22, A::Justify, 0, 10, 0, nullptr)},
        {"bullet", style("ABullet", "Times-Roman", 12, 20, A::Justify, 0, 6, 20, nullptr)},
        {"toc", style("ATOC", "Times-Roman", 12, 20, A::Left, 0, 4, 10, nullptr)},
        {"toc_sub", style("ATOCSub", "Times-Roman", 11, 18, A::Left, 0, 3, 30, "#555555")},
    };
}

std::vector<Item> AssignmentGenerator::_parse(const QString& text) const {
    static const QRegularExpression h1num(QStringLiteral("^\\d+\\.\\s+[A-Z\u0900-\u097F]"), UNICODE_RE);
    static const QRegularExpression numprefix(QStringLiteral("^\\d+\\.\\s*"), UNICODE_RE);
    static const QRegularExpression numbered(QStringLiteral("^\\d+\\.\\s"), UNICODE_RE);
    std::vector<Item> items;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = zuvo::strip(raw);
        if (line.isEmpty()) continue;
        const int n = zuvo::len_chars(line);
        auto rest = [&](int k) { return zuvo::strip(line.mid(k)); };
        if (h1num.match(line).hasMatch() && n < 120) items.push_back({"h1", QString(line).remove(numprefix)});
        else if (line.startsWith(QLatin1String("### "))) items.push_back({"h3", rest(4)});
        else if (line.startsWith(QLatin1String("## "))) items.push_back({"h2", rest(3)});
        else if (line.startsWith(QLatin1String("# "))) items.push_back({"h1", rest(2)});
        else if (line.startsWith(QLatin1String("- ")) || line.startsWith(QStringLiteral("• ")) || line.startsWith(QLatin1String("* ")))
            items.push_back({"bullet", rest(2)});
        else if (numbered.match(line).hasMatch() && n < 300) items.push_back({"bullet", line});
        else if (line.startsWith(QLatin1String("**")) && line.endsWith(QLatin1String("**")) && n < 120)
            items.push_back({"h2", zuvo::strip(zuvo::strip_chars(line, QStringLiteral("*")))});
        else items.push_back({"body", line});
    }
    return items;
}

QString AssignmentGenerator::build_pdf(const QString& title, const QString& student_name, const QString& subject,
                                       const QString& content, const std::optional<QString>& output_filename) {
    if (!flags().PDF_WRITER_OK) return QStringLiteral("libharu not installed: sudo apt install libhpdf-2.3.0");
    QString name;
    if (!output_filename || output_filename->isEmpty()) {
        name = QStringLiteral("assignment_") + time_stamp() + QStringLiteral(".pdf");
    } else {
        name = QFileInfo(QString(*output_filename).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    }
    const QString out = QDir(ASSIGN_DIR()).filePath(name);
    const auto st = _styles();
    using namespace pdf;
    std::vector<Flow> story;

    // Cover. Its fields are escaped like the content, so their text shows as written.
    const QDateTime now = local_now();
    story.push_back(spacer(3));
    story.push_back(para(escape_markup(subject.toUpper()), st.at("subtitle")));
    story.push_back(spacer(0.5));
    story.push_back(para(escape_markup(title), st.at("title")));
    story.push_back(spacer(0.3));
    story.push_back(rule(0.75, 2.5, QStringLiteral("#1a1a2e"), 24));
    story.push_back(spacer(1.5));
    const QString date = QLocale(QLocale::English).toString(now.date(), QStringLiteral("MMMM dd, yyyy"));
    for (const auto& [label, value] : std::vector<std::pair<QString, QString>>{
             {"Submitted By", student_name}, {"Subject", subject}, {"Date", date}}) {
        story.push_back(para(QStringLiteral("<b>") + label + QStringLiteral(":</b>&nbsp;&nbsp;") + escape_markup(value), st.at("meta")));
        story.push_back(spacer(0.2));
    }
    story.push_back(page_break());

    const std::vector<Item> items = _parse(content);
    story.push_back(para(QStringLiteral("Table of Contents"), st.at("h1")));
    story.push_back(rule(1.0, 1, QStringLiteral("#cccccc"), 12));
    int n = 0;
    for (const Item& it : items) {
        if (it.kind == QLatin1String("h1"))
            story.push_back(para(QString::number(++n) + QStringLiteral(".&nbsp;&nbsp;") + escape_markup(it.text), st.at("toc")));
        else if (it.kind == QLatin1String("h2"))
            story.push_back(para(QStringLiteral("&nbsp;&nbsp;&nbsp;↳ ") + escape_markup(it.text), st.at("toc_sub")));
    }
    story.push_back(page_break());

    n = 0;
    QStringList buffer;
    auto body_para = [&](const QString& text, bool gap) {
        story.push_back(para(text, st.at("body")));
        if (gap) story.push_back(spacer(0.08));
    };
    auto emit_sentences = [&](const QStringList& sentences) {
        QStringList chunk;
        for (const QString& s : sentences) {
            chunk << s;
            const QString joined = chunk.join(QLatin1Char(' '));
            if (chunk.size() >= 3 || zuvo::len_chars(joined) > 500) {
                body_para(joined, true);
                chunk.clear();
            }
        }
        if (!chunk.isEmpty()) body_para(chunk.join(QLatin1Char(' ')), true);
    };
    for (const Item& it : items) {
        if (zuvo::strip(it.text).isEmpty()) continue;
        const QString text = escape_markup(it.text);
        const bool heading = it.kind == QLatin1String("h1") || it.kind == QLatin1String("h2") || it.kind == QLatin1String("h3");
        if (heading && !buffer.isEmpty()) {
            emit_sentences(split_sentences(buffer.join(QLatin1Char(' '))));
            buffer.clear();
        }
        if (it.kind == QLatin1String("h1")) {
            ++n;
            story.push_back(spacer(0.4));
            story.push_back(para(QString::number(n) + QStringLiteral(".&nbsp;&nbsp;") + text, st.at("h1")));
            story.push_back(rule(1.0, 0.5, QStringLiteral("#dddddd"), 6));
        } else if (it.kind == QLatin1String("h2")) {
            story.push_back(para(text, st.at("h2")));
        } else if (it.kind == QLatin1String("h3")) {
            story.push_back(para(text, st.at("h3")));
        } else if (it.kind == QLatin1String("bullet")) {
            if (!buffer.isEmpty()) {
                body_para(buffer.join(QLatin1Char(' ')), true);
                buffer.clear();
            }
            story.push_back(para(QStringLiteral("&#8226;&nbsp;&nbsp;") + text, st.at("bullet")));
        } else {
            buffer << text;
            const QString joined = buffer.join(QLatin1Char(' '));
            if (zuvo::len_chars(joined) > 600) {
                QStringList sentences = split_sentences(joined);
                const QString last = sentences.takeLast();
                emit_sentences(sentences);
                buffer = QStringList{last};
            }
        }
    }
    if (!buffer.isEmpty()) story.push_back(para(buffer.join(QLatin1Char(' ')), st.at("body")));

    story.push_back(page_break());
    story.push_back(para(QStringLiteral("References"), st.at("h1")));
    story.push_back(rule(1.0, 1, QStringLiteral("#cccccc"), 16));
    story.push_back(para(QStringLiteral("1. Relevant academic textbooks and research papers on this topic."), st.at("body")));
    story.push_back(para(QStringLiteral("2. Online resources, journals and publications as referenced in content."), st.at("body")));

    const QString year = now.toString(QStringLiteral("yyyy"));
    const QString head = zuvo::cut_chars(subject, 50), foot = zuvo::cut_chars(title, 50);
    auto on_page = [&](Canvas& c, int page) {
        c.save_state();
        c.set_font(QStringLiteral("Times-Roman"), 9);
        c.set_fill(QStringLiteral("#888888"));
        c.draw_string(2.5 * CM, PAGE_H - 1.3 * CM, head);
        c.draw_right_string(PAGE_W - 2.5 * CM, PAGE_H - 1.3 * CM, year);
        c.line(2.5 * CM, PAGE_H - 1.5 * CM, PAGE_W - 2.5 * CM, PAGE_H - 1.5 * CM);
        c.line(2.5 * CM, 2 * CM, PAGE_W - 2.5 * CM, 2 * CM);
        c.draw_centred_string(PAGE_W / 2, 1.4 * CM, QStringLiteral("Page %1").arg(page));
        c.draw_string(2.5 * CM, 1.4 * CM, foot);
        c.restore_state();
    };
    try {
        const QByteArray bytes = pdf::build(story, Margins{}, on_page, title);
        QString error;
        if (!zuvo::write_output_file(out, bytes, &error)) throw std::runtime_error(zuvo::u8(error));
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Assignment]"), QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
        return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    }
    zuvo::log_line(QStringLiteral("[Assignment]"), QStringLiteral("Done: ") + out);
    return out;
}

}  // namespace trevix
