#pragma once
// The conversation transcript: user bubbles, assistant rows and centred system lines in a
// scrolling column, with one growing live entry per side.
#include <QFrame>
#include <QString>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace fennick {

class ChatWidget : public QFrame {
    Q_OBJECT
public:
    // System line colours, eight hex digits: red, green, blue, opacity.
    static constexpr const char* SYS_DEFAULT = "#FFFFFF22";
    static constexpr const char* SYS_ERROR = "#FF4444CC";
    static constexpr const char* SYS_WARNING = "#FFAA33CC";
    static constexpr const char* SYS_BUILD_OK = "#44FF88CC";
    static constexpr const char* SYS_SHARE_ON = "#00DDBBCC";
    static constexpr const char* SYS_SHARE_OFF = "#336655CC";

    ChatWidget();

    void add_sys(const QString& t);
    void add_error(const QString& txt);
    void add_warning(const QString& txt);
    void add_screen_share_badge(bool active);
    void add_hexaloom_badge(const QString& msg, bool success = true);

    // The whole transcript of the current turn so far; a blank text ends the live entry.
    void update_live_user(const QString& t);
    void update_live_ovix(const QString& t);
    // The final text of a turn: fills the live entry, or appends a new one.
    void finalize_user(const QString& t);
    void finalize_ovix(const QString& t);

    // "#RRGGBBAA" as a style-sheet colour ("rgba(r,g,b,a)"); other texts are passed through.
    static QString css_color(const QString& rrggbbaa);

    // For the owner and tests: the column and the open live labels (null when none).
    QScrollArea* scroll_area() const { return _scroll; }
    QVBoxLayout* column() const { return _ml; }
    QLabel* live_user() const { return _live_u; }
    QLabel* live_ovix() const { return _live_a; }

private:
    QLabel* _user_lbl(const QString& txt);
    QLabel* _ovix_row(const QString& txt);
    void _sys_lbl(const QString& txt, const QString& color = QString::fromLatin1(SYS_DEFAULT));
    void _bot();
    void _scroll_later(int ms);

    QScrollArea* _scroll = nullptr;
    QWidget* _mw = nullptr;
    QVBoxLayout* _ml = nullptr;
    QLabel* _live_u = nullptr;
    QLabel* _live_a = nullptr;
    bool _follow = false;  // the view sits at its end and follows late layout growth
};

}  // namespace fennick
