// Tools that drive a running Excel, Word or PowerPoint. This build reaches no such program
// (no COM here), so they answer as the programs not being open; Word's key roads run only
// into a foreground Word or LibreOffice Writer window.
#include <QRegularExpression>

#include "automation.h"
#include "quorvane.h"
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

QString word_type_text(const QString& text, bool new_line) {
    // Clipboard road: only into a Word (or Writer) window in front.
    if (!frame().HAS_GUI || !word_window_in_front()) return word_not_open();
    try {
        _set_clipboard(text);
        press({"ctrl", "v"});
        if (new_line) press({"enter"});
    } catch (const std::exception& e) {
        return error_text(e);
    }
    return QStringLiteral("✅ Text type kiya (clipboard method)");
}

QString word_click_button(const QString& button_name) {
    if (!frame().HAS_GUI) return keys_missing_text();
    const QString key = button_name.toLower();
    for (const Button& b : buttons()) {
        if (key != QLatin1String(b.name)) continue;
        // The list buttons need Word's automation, which this build does not reach.
        if (b.keys.isEmpty() || !word_window_in_front()) return word_not_open();
        try {
            press(b.keys);
        } catch (const std::exception& e) {
            return error_text(e);
        }
        return QStringLiteral("✅ '") + button_name + QStringLiteral("' button click hua");
    }
    return QStringLiteral("❌ Unknown button: ") + button_name + QStringLiteral(". Available: ") + word_button_names().join(QStringLiteral(", "));
}

QString word_without_word() { return word_not_open(); }

QString word_get_position() { return QStringLiteral("📄 Word position unknown"); }

QString ppt_add_slide() {
    if (!frame().HAS_WIN32) return com_missing_text();
    return QStringLiteral("❌ PowerPoint open nahi hai");
}

}  // namespace quorvane
