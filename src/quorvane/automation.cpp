// Tools that drive a running Word or PowerPoint through the platform's Office automation
// (Excel's are in automation_excel.cpp). Word's key roads run only into a foreground Word or LibreOffice Writer window.
#include <QRegularExpression>

#include "automation.h"
#include "documents.h"
#include "quorvane.h"
#include "zuvo/args.h"
#include "zuvo/office_word.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"

namespace quorvane {

using zuvo::qs;

namespace {

QString word_not_open() { return QStringLiteral("❌ Word open nahi hai"); }

struct Button {
    const char* name;
    QStringList keys;  // empty: a Word-automation list button
};

const std::vector<Button>& buttons() {
    static const std::vector<Button> b = {
        {"bold", {"ctrl", "b"}},          {"italic", {"ctrl", "i"}},        {"underline", {"ctrl", "u"}},
        {"align_left", {"ctrl", "l"}},    {"align_center", {"ctrl", "e"}},  {"align_right", {"ctrl", "r"}},
        {"justify", {"ctrl", "j"}},       {"save", {"ctrl", "s"}},          {"undo", {"ctrl", "z"}},
        {"redo", {"ctrl", "y"}},          {"find", {"ctrl", "f"}},          {"replace", {"ctrl", "h"}},
        {"print", {"ctrl", "p"}},         {"select_all", {"ctrl", "a"}},    {"copy", {"ctrl", "c"}},
        {"paste", {"ctrl", "v"}},         {"cut", {"ctrl", "x"}},           {"page_break", {"ctrl", "enter"}},
        {"new_line", {"enter"}},          {"tab", {"tab"}},                 {"font_bigger", {"ctrl", "shift", "."}},
        {"font_smaller", {"ctrl", "shift", ","}}, {"heading1", {"ctrl", "alt", "1"}}, {"heading2", {"ctrl", "alt", "2"}},
        {"heading3", {"ctrl", "alt", "3"}}, {"normal_style", {"ctrl", "shift", "n"}}, {"spell_check", {"f7"}},
        {"bullet_list", {}},              {"numbered_list", {}},            {"insert_table", {"ctrl", "f5"}},
        {"zoom_in", {"ctrl", "="}},       {"zoom_out", {"ctrl", "-"}},
    };
    return b;
}

void press(const QStringList& keys) {
    auto& in = zuvo::platform::synthetic_input();
    const zuvo::platform::InputOutcome o = keys.size() == 1 ? in.press(keys.front()) : in.chord(keys);
    if (!o.ok) throw std::runtime_error(zuvo::u8(o.error));
}

}  // namespace

bool word_window_in_front() {
    const auto w = zuvo::platform::window_system().active();
    if (!w) return false;
    static const QRegularExpression word(QStringLiteral("( - (Microsoft )?Word|LibreOffice Writer)$"));
    return word.match(w->title.trimmed()).hasMatch() || w->class_name.compare(QLatin1String("OpusApp"), Qt::CaseInsensitive) == 0 ||
           w->class_name.compare(QLatin1String("libreoffice-writer"), Qt::CaseInsensitive) == 0;
}

QStringList word_button_names() {
    QStringList out;
    for (const Button& b : buttons()) out << QString::fromLatin1(b.name);
    return out;
}

// ---- Word ---------------------------------------------------------------------------------

namespace w = zuvo::platform;

std::shared_ptr<w::WordApplication> _word_app() {
    if (!frame().HAS_WIN32) return nullptr;
    w::WordAutomation& word = w::word_automation();
    try {
        word.prepare_thread();
        try {
            if (auto app = word.running()) return app;
        } catch (const std::exception&) {
            // none running: a new one is started below
        }
        auto app = word.create();
        app->set_visible(true);
        return app;
    } catch (const std::exception&) {
        return nullptr;
    }
}

QString word_type_text(const WordText& t) {
    const auto app = _word_app();
    if (!app) {
        // Clipboard road: only into a Word (or Writer) window in front.
        if (!frame().HAS_GUI || !word_window_in_front()) return word_not_open();
        try {
            _set_clipboard(t.text);
            press({"ctrl", "v"});
            if (t.new_line) press({"enter"});
        } catch (const std::exception& e) {
            return error_text(e);
        }
        return QStringLiteral("✅ Text type kiya (clipboard method)");
    }
    try {
        const auto doc = app->active_document();
        const auto sel = app->selection();
        if (t.heading_level > 0) {
            sel->set_style(doc->style(QStringLiteral("Heading ") + QString::number(t.heading_level)));
            sel->type_text(t.text);
            sel->type_paragraph();
        } else {
            const auto font = sel->font();
            if (t.bold) font->set_bold(true);
            if (t.italic) font->set_italic(true);
            font->set_size(double(t.font_size));
            sel->type_text(t.text);
            if (t.new_line) sel->type_paragraph();
            font->set_bold(false);
            font->set_italic(false);
            font->set_size(11);
        }
        doc->save();
    } catch (const std::exception& e) {
        return error_text(e);
    }
    if (zuvo::len_chars(t.text) <= 50) return QStringLiteral("✅ '") + t.text + QStringLiteral("' add ho gaya");
    return QStringLiteral("✅ Text add ho gaya: '") + zuvo::cut_chars(t.text, 50) + QStringLiteral("...'");
}

namespace {

// The values of one data row: a list's items, a text's characters.
std::vector<QString> row_values(const Json& row) {
    std::vector<QString> out;
    if (row.is_array()) {
        for (const Json& v : row) out.push_back(value_text(v));
    } else if (row.is_string()) {
        for (const uint cp : qs(row.get<std::string>()).toUcs4()) out.push_back(QString::fromUcs4(&cp, 1));
    } else {
        throw std::runtime_error(std::string("'") + zuvo::py_type(row) + "' object is not subscriptable");
    }
    return out;
}

// Two hexadecimal digits as a number; Python's int(text, 16) message otherwise.
long long hex_pair(const QString& pair) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{2}$"));
    if (!hex.match(pair).hasMatch()) throw std::runtime_error("invalid literal for int() with base 16: '" + zuvo::u8(pair) + "'");
    return pair.toLongLong(nullptr, 16);
}

}  // namespace

long long word_colour(const QString& rrggbb) {
    const QVector<uint> cps = rrggbb.toUcs4();
    auto part = [&](int from) {
        QString out;
        for (int i = from; i < from + 2 && i < cps.size(); ++i) out += QString::fromUcs4(&cps[i], 1);
        return out;
    };
    return hex_pair(part(0)) + hex_pair(part(2)) * 256 + hex_pair(part(4)) * 65536;
}

QString word_insert_table(long long rows, long long cols, const Json& data) {
    const auto app = _word_app();
    if (!app) return word_not_open();
    try {
        const auto doc = app->active_document();
        const auto sel = app->selection();
        const auto table = sel->add_table(sel->range(), rows, cols);
        table->set_borders(true);
        for (long long c = 1; c <= cols; ++c) {
            const auto cell = table->cell(1, int(c));
            cell->range()->font()->set_bold(true);
            cell->set_shading(4485828);
            cell->range()->font()->set_color(16777215);
        }
        if (data.is_array() && !data.empty()) {
            const long long n = std::min<long long>(rows, static_cast<long long>(data.size()));
            for (long long i = 0; i < n; ++i) {
                const std::vector<QString> values = row_values(data[size_t(i)]);
                const long long m = std::min<long long>(cols, static_cast<long long>(values.size()));
                for (long long j = 0; j < m; ++j) table->cell(int(i + 1), int(j + 1))->range()->set_text(values[size_t(j)]);
            }
        }
        doc->save();
    } catch (const std::exception& e) {
        return error_text(e);
    }
    return QStringLiteral("✅ ") + QString::number(rows) + QStringLiteral("×") + QString::number(cols) + QStringLiteral(" table insert ho gaya");
}

QString word_format_text(const QString& text_to_find, bool bold, bool italic, const QString& color, long long size) {
    const auto app = _word_app();
    if (!app) return word_not_open();
    try {
        const auto doc = app->active_document();
        const auto find = app->selection()->find();
        find->clear_formatting();
        find->clear_replacement_formatting();
        find->set_text(text_to_find);
        find->set_forward(true);
        find->set_match_case(false);
        if (!find->execute()) return QStringLiteral("❌ '") + text_to_find + QStringLiteral("' nahi mila");
        const auto font = app->selection()->font();
        if (bold) font->set_bold(true);
        if (italic) font->set_italic(true);
        if (size != 0) font->set_size(double(size));
        if (!color.isEmpty()) font->set_color(word_colour(color));
        doc->save();
    } catch (const std::exception& e) {
        return error_text(e);
    }
    return QStringLiteral("✅ '") + text_to_find + QStringLiteral("' format ho gaya");
}

QString word_get_position() {
    const auto app = _word_app();
    if (!app) return QStringLiteral("📄 Word position unknown");
    try {
        const auto sel = app->selection();
        const long long page = sel->information(3);
        const long long line = sel->information(10);
        const long long column = sel->information(16);
        const long long pages = app->active_document()->compute_statistics(2);
        location_set("word_page", page);
        return QStringLiteral("📄 Word Position:\n  Page:   ") + QString::number(page) + QStringLiteral(" / ") + QString::number(pages) +
               QStringLiteral("\n  Line:   ") + QString::number(line) + QStringLiteral("\n  Column: ") + QString::number(column);
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString word_click_button(const QString& button_name) {
    if (!frame().HAS_GUI) return keys_missing_text();
    const QString key = button_name.toLower();
    for (const Button& b : buttons()) {
        if (key != QLatin1String(b.name)) continue;
        if (b.keys.isEmpty()) {
            // A list button: Word's automation on the selection; its failures leave the tool.
            const auto app = _word_app();
            if (!app) return word_not_open();
            const auto range = app->selection()->range();
            if (key == QLatin1String("bullet_list"))
                range->apply_bullet_default();
            else
                range->apply_number_default();
        } else {
            if (!word_window_in_front()) return word_not_open();
            press(b.keys);
        }
        return QStringLiteral("✅ '") + button_name + QStringLiteral("' button click hua");
    }
    return QStringLiteral("❌ Unknown button: ") + button_name + QStringLiteral(". Available: ") + word_button_names().join(QStringLiteral(", "));
}

// ---- PowerPoint ---------------------------------------------------------------------------

QString ppt_add_slide(const QString& title, const QString& content, const Json& bullets, long long slide_index) {
    if (!frame().HAS_WIN32) return com_missing_text();
    w::PowerPointAutomation& powerpoint = w::powerpoint_automation();
    try {
        powerpoint.prepare_thread();
        std::shared_ptr<w::PowerPointApplication> app;
        try {
            app = powerpoint.running();
        } catch (const std::exception&) {
            // none running: the check below says so
        }
        if (!app) return QStringLiteral("❌ PowerPoint open nahi hai");
        const auto deck = app->active_presentation();
        const long long count = deck->slide_count();
        const long long position = slide_index < 0 ? count + 1 : slide_index;
        const auto slide = deck->add_slide(position, 2);
        slide->title_text()->set_text(title);
        const auto body = slide->shape_text(2);
        body->set_text(QString());
        Json lines = Json::array();
        if (bullets.is_array() && !bullets.empty())
            lines = bullets;
        else if (!content.isEmpty())
            for (const QString& l : content.split(QLatin1Char('\n'))) lines.push_back(zuvo::u8(l));
        for (const Json& line : lines) {
            if (!line.is_string()) throw std::runtime_error(std::string("'") + zuvo::py_type(line) + "' object has no attribute 'strip'");
            const QString text = qs(line.get<std::string>());
            if (zuvo::strip(text).isEmpty()) continue;
            body->insert_after(QStringLiteral("• ") + text + QLatin1Char('\r'));
        }
        deck->save();
        return QStringLiteral("✅ Slide ") + QString::number(position) + QStringLiteral(" add ho gayi: '") + title + QLatin1Char('\'');
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

}  // namespace quorvane
