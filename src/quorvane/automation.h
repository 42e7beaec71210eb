#pragma once
// The tools of running Office programs, as this build answers them: no Excel, Word or
// PowerPoint is reachable through automation here.
#include <QString>
#include <QStringList>

namespace quorvane {

QString word_type_text(const QString& text, bool new_line);
QString word_click_button(const QString& button_name);
QString word_without_word();     // table and formatting
QString word_get_position();
QString ppt_add_slide();
// A Word or LibreOffice Writer window has the focus.
bool word_window_in_front();
QStringList word_button_names();

}  // namespace quorvane
