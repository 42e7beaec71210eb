#pragma once
// The tools of running Office programs, driven through the platform's Office automation.
#include <QString>
#include <QStringList>
#include <memory>

#include "zuvo/json.h"

namespace zuvo::platform {
class WordApplication;
}

namespace quorvane {

// The running Word (started, visible, when none runs); none without Word's automation.
std::shared_ptr<zuvo::platform::WordApplication> _word_app();

struct WordText {
    QString text;
    long long heading_level = 0;
    bool bold = false, italic = false;
    long long font_size = 11;
    bool new_line = true;
};
QString word_type_text(const WordText& t);
QString word_click_button(const QString& button_name);
QString word_insert_table(long long rows, long long cols, const zuvo::Json& data);
QString word_format_text(const QString& text_to_find, bool bold, bool italic, const QString& color, long long size);
QString word_get_position();
// Word's colour number of "RRGGBB" (characters after the sixth ignored); throws on bad digits.
long long word_colour(const QString& rrggbb);
QString ppt_add_slide(const QString& title, const QString& content, const zuvo::Json& bullets, long long slide_index);
// A Word or LibreOffice Writer window has the focus.
bool word_window_in_front();
QStringList word_button_names();

}  // namespace quorvane
