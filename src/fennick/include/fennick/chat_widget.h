#pragma once
// The conversation transcript: user bubbles, assistant rows and centred system lines in a
// scrolling column, with one growing live entry per side.
//
// Only the newest entries are widgets (BUILT_MAX of them while the view follows the end); older
// ones are kept as texts in one painted block above them, drawn by the same widgets, and built
// again as soon as they come into view, so they look and select as they did.
//
// While the transcript is not seen (another page in front, its window minimised, hidden or
// wholly covered) nothing is done for the eye alone: system lines wait as texts and the scroll
// to the end waits; both happen as soon as it is seen again, so it looks as it would have.
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class QWindow;

namespace fennick {

class EarlierEntries;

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

    // For the owner and tests: the column (with every entry appended so far, lines that waited
    // out of sight built first) and the open live labels (null when none).
    QScrollArea* scroll_area() const { return scroll_; }
    QVBoxLayout* column() const;
    QLabel* live_user() const { return live_u_; }
    QLabel* live_ovix() const { return live_a_; }

    // Every entry's text in order, built or kept as text (a row gives its name line first).
    QStringList entry_texts() const;
    // Entries that are widgets now, and those kept as texts above them.
    int built_entries() const;
    int kept_entries() const;
    // While the view follows the end, entries beyond this many (the oldest first) are kept as texts.
    static constexpr int BUILT_MAX = 120;
    // Tests may lower it.
    void set_built_max(int n) { built_max_ = n; }

    // True while the transcript is on screen: shown, its window neither minimised nor wholly
    // covered.
    bool seen() const;
    // System entries waiting to be built because the transcript was not seen.
    int held_lines() const { return int(held_.size()); }
    // At most this many entries wait; the next one builds them all (bounded work when seen again).
    static constexpr int HELD_MAX = 64;
    // Repeated system lines are counted, never moved: entries stay in the order things happened.
    // A line equal (text and colour) to the last entry's counts there (" ×2", " ×3", …). A line
    // equal to one of the last few entries, with no bubble in between, means those lines took
    // turns (a reconnect storm): the entries from that one on become one storm entry where the
    // first of them stood, showing each of its lines once, in the order they first came, with
    // its count. A storm counts as one entry among the last few, so it takes in all its lines.
    static constexpr int REPEAT_WINDOW = 4;
    // The text an entry shows for a line seen `count` times.
    static QString counted(const QString& text, int count);

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Line {
        QString text, color;
        int count = 1;
    };
    // A system entry: one line, or the lines of a storm. Its widget is null while it waits to be
    // built (the waiting entries are always the newest, in order).
    struct LineEntry {
        std::vector<Line> lines;
        QWidget* widget = nullptr;
    };
    using LineEntryPtr = std::shared_ptr<LineEntry>;

    QLabel* _user_lbl(const QString& txt);
    QLabel* _ovix_row(const QString& txt);
    void _sys_lbl(const QString& txt, const QString& color = QString::fromLatin1(SYS_DEFAULT));
    void _bot();
    void _scroll_later(int ms);
    void _build_entry(LineEntry& e);
    void _repeat(size_t at, size_t line);
    void _build_held();
    void _watch_window();
    void _catch_up();
    void _add_entry(QWidget* w);
    void _keep_earliest();
    void _build_seen();
    friend class EarlierEntries;

    QScrollArea* scroll_ = nullptr;
    QWidget* mw_ = nullptr;
    QVBoxLayout* ml_ = nullptr;
    QLabel* live_u_ = nullptr;
    QLabel* live_a_ = nullptr;
    bool follow_ = false;  // the view sits at its end and follows late layout growth
    std::vector<LineEntryPtr> held_;  // system entries waiting to be built, oldest first
    std::vector<LineEntryPtr> tail_;  // the last system entries since the last bubble, newest last
    bool scroll_owed_ = false;  // a scroll to the end waits until the transcript is seen
    QPointer<QWidget> window_;  // the window and native window watched for minimising and cover
    QPointer<QWindow> handle_;
    QObject* hover_ = nullptr;  // makes a bubble's text selectable while the pointer is over it
    EarlierEntries* earlier_ = nullptr;  // the entries kept as texts, first in the column when any
    int built_max_ = BUILT_MAX;
};

}  // namespace fennick
