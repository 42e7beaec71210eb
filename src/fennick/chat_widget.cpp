#include "fennick/chat_widget.h"

#include <QDynamicPropertyChangeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <iterator>
#include <map>

#include "zuvo/window_cover.h"

namespace fennick {

namespace {

const char* const AVATAR_GRADIENT =
    "background:qradialgradient(cx:0.4,cy:0.4,radius:0.8,stop:0 #FF2E43,stop:1 #8A1020);";

const char* const USER_LOOK =
    "background:rgba(60,22,30,0.92);border:1px solid rgba(255,46,67,0.40);border-radius:10px;"
    "border-bottom-right-radius:3px;padding:8px 12px;color:#F4E8EA;font-size:14px;";
const char* const OVIX_AVATAR_LOOK = "border-radius:11px;color:white;font-size:8px;font-weight:bold;";
const char* const OVIX_NAME_LOOK = "color:#9C99A4;font-size:10px;background:transparent;";
const char* const OVIX_LOOK =
    "background:transparent;border:none;padding:3px 2px;color:#F4F3F6;font-size:14px;line-height:160%;";

const char* const LINE_COLOURS[] = {ChatWidget::SYS_DEFAULT, ChatWidget::SYS_ERROR,    ChatWidget::SYS_WARNING,
                                    ChatWidget::SYS_BUILD_OK, ChatWidget::SYS_SHARE_ON, ChatWidget::SYS_SHARE_OFF};

QString line_look(const QString& color) {
    return QStringLiteral("color:") + ChatWidget::css_color(color) +
           QStringLiteral(";font-size:10px;background:transparent;padding:2px;");
}

// The entries' looks, set once on the column; each entry names its own in its "chat" property.
// A style sheet of its own would be parsed and kept for each widget of every entry the chat keeps.
QString column_sheet() {
    QString s = QStringLiteral("#chat_column{background:transparent;}QWidget[chat=\"row\"]{background:transparent;}");
    const auto rule = [&s](const QString& name, const QString& look) {
        s += QStringLiteral("QLabel[chat=\"") + name + QStringLiteral("\"]{") + look + QLatin1Char('}');
    };
    rule(QStringLiteral("user"), QLatin1String(USER_LOOK));
    rule(QStringLiteral("avatar"), QLatin1String(AVATAR_GRADIENT) + QLatin1String(OVIX_AVATAR_LOOK));
    rule(QStringLiteral("name"), QLatin1String(OVIX_NAME_LOOK));
    rule(QStringLiteral("ovix"), QLatin1String(OVIX_LOOK));
    for (const char* c : LINE_COLOURS) rule(QStringLiteral("line") + QLatin1String(c + 1), line_look(QLatin1String(c)));
    return s;
}

// Every text shown here comes from the model, the user or a tool: never read as markup.
QLabel* plain_label(const QString& text) {
    auto* l = new QLabel;
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

// A bubble's text is selectable by mouse. Selecting needs the label's text document (several
// KiB), so it is made when the pointer comes over the label and dropped again when the pointer
// leaves with nothing selected.
class SelectOnHover : public QObject {
public:
    using QObject::QObject;
    void watch(QLabel* l) { l->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        // A label being deleted still sends events from its base classes' destructors.
        auto* l = qobject_cast<QLabel*>(o);
        if (!l) return false;
        switch (e->type()) {
            case QEvent::Enter:
                l->setTextInteractionFlags(Qt::TextSelectableByMouse);
                break;
            case QEvent::Leave:
            case QEvent::FocusOut:
                if (!l->underMouse() && !l->hasSelectedText()) l->setTextInteractionFlags(Qt::NoTextInteraction);
                break;
            default:
                break;
        }
        return false;
    }
};

}  // namespace

ChatWidget::ChatWidget() {
    setObjectName(QStringLiteral("chatw"));
    setStyleSheet(QStringLiteral(
        "#chatw{background:rgba(14,12,18,0.92);border:1px solid rgba(255,255,255,0.08);border-radius:14px;}"
        "QLabel{border:none;}"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // The header rows' parts are made in their parents: styled once, where they are shown.
    auto* header = new QWidget(this);
    header->setFixedHeight(48);
    header->setStyleSheet(QStringLiteral(
        "background:rgba(20,16,24,0.99);border-radius:10px;border-bottom-left-radius:0;"
        "border-bottom-right-radius:0;border-bottom:1px solid rgba(255,255,255,0.08);"));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 0, 14, 0);
    hl->setSpacing(10);
    auto* avatar = new QWidget(header);
    avatar->setFixedSize(30, 30);
    avatar->setStyleSheet(QLatin1String(AVATAR_GRADIENT) + QStringLiteral("border-radius:15px;"));
    auto* al = new QHBoxLayout(avatar);
    al->setContentsMargins(0, 0, 0, 0);
    auto* ai = new QLabel(QStringLiteral("AI"), avatar);
    ai->setAlignment(Qt::AlignCenter);
    ai->setStyleSheet(QStringLiteral("color:white;font-size:9px;font-weight:bold;background:transparent;"));
    al->addWidget(ai);
    hl->addWidget(avatar);
    hl->addWidget(new QLabel(QStringLiteral("ZUVO Assistant"), header));
    hl->addStretch();
    hl->addWidget(new QLabel(QStringLiteral("• • •"), header));
    lay->addWidget(header);

    auto* sub = new QWidget(this);
    sub->setFixedHeight(34);
    sub->setStyleSheet(QStringLiteral(
        "background:rgba(16,13,20,0.99);border-bottom:1px solid rgba(255,255,255,0.05);"));
    auto* sl = new QHBoxLayout(sub);
    sl->setContentsMargins(14, 0, 14, 0);
    sl->setSpacing(8);
    sl->addWidget(new QLabel(QStringLiteral("●"), sub));
    sl->addSpacing(4);
    sl->addWidget(new QLabel(QStringLiteral("User"), sub));
    sl->addStretch();
    lay->addWidget(sub);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{background:transparent;width:4px;}"
        "QScrollBar::handle:vertical{background:rgba(255,255,255,0.12);border-radius:2px;min-height:20px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"));
    mw_ = new QWidget;
    mw_->setObjectName(QStringLiteral("chat_column"));
    mw_->setStyleSheet(column_sheet());
    hover_ = new SelectOnHover(this);
    ml_ = new QVBoxLayout(mw_);
    ml_->setContentsMargins(10, 10, 10, 10);
    ml_->setSpacing(10);
    ml_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(mw_);
    lay->addWidget(scroll_, 1);
    // A scroll to the end can run before the new row's layout has settled; keep following the
    // end until the user scrolls away.
    QScrollBar* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (!follow_) return;
        bar->setValue(max);
        _keep_earliest();  // the column has settled at the end
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) {
        if (v != bar->maximum()) follow_ = false;
        if (!follow_) _build_seen();
    });
}

QString ChatWidget::css_color(const QString& c) {
    if (c.size() != 9 || !c.startsWith(QLatin1Char('#'))) return c;
    bool ok = true;
    int parts[4];
    for (int i = 0; i < 4 && ok; ++i) parts[i] = c.midRef(1 + 2 * i, 2).toInt(&ok, 16);
    if (!ok) return c;
    // Qt reads "#AARRGGBB"; the rgba form keeps the opacity where it belongs.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

bool ChatWidget::seen() const {
    if (!isVisible()) return false;
    const QWidget* w = window();
    return !(w->windowState() & Qt::WindowMinimized) && !zuvo::platform::window_covered(w->windowHandle());
}

QVBoxLayout* ChatWidget::column() const {
    const_cast<ChatWidget*>(this)->_build_held();
    return ml_;
}

void ChatWidget::showEvent(QShowEvent* e) {
    QFrame::showEvent(e);
    _watch_window();
    _catch_up();
}

void ChatWidget::changeEvent(QEvent* e) {
    QFrame::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) _catch_up();  // a transcript that is its own window
}

void ChatWidget::_watch_window() {
    QWidget* w = window();
    if (w != this && w != window_) {
        if (window_) window_->removeEventFilter(this);
        window_ = w;
        w->installEventFilter(this);
    }
    QWindow* handle = w->windowHandle();
    if (handle && handle != handle_) {
        if (handle_) handle_->removeEventFilter(this);
        handle_ = handle;
        handle->installEventFilter(this);
        zuvo::platform::window_cover().watch(handle);
    }
}

bool ChatWidget::eventFilter(QObject* watched, QEvent* e) {
    if (watched == window_ && e->type() == QEvent::WindowStateChange) {
        _catch_up();
    } else if (watched == handle_ && e->type() == QEvent::DynamicPropertyChange &&
               static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == zuvo::platform::COVERED_PROPERTY) {
        _catch_up();
    }
    return QFrame::eventFilter(watched, e);
}

void ChatWidget::_catch_up() {
    if (!seen()) return;
    _build_held();
    if (scroll_owed_) {
        // At once: the column's late growth is followed from here (`follow_`).
        scroll_owed_ = false;
        _bot();
    } else if (!follow_) {
        _build_seen();  // the view rests on older entries: those in reach are widgets again
    }
}

void ChatWidget::_scroll_later(int ms) {
    if (!seen()) {
        // Out of sight the view is taken to the end when seen: the oldest entries are above it then.
        scroll_owed_ = true;
        _keep_earliest();
        return;
    }
    QPointer<ChatWidget> self(this);
    QTimer::singleShot(ms, this, [self] {
        if (self) self->_bot();
    });
}

namespace {

// What kind of entry a column widget is, kept on it as the "entry" property.
enum EntryKind { USER_ENTRY = 1, OVIX_ENTRY = 2, LINE_ENTRY = 3, STORM_ENTRY = 4 };

// One line of a system entry as shown: its text with its count, and its colour.
struct ShownLine {
    QString text, color;
    bool operator==(const ShownLine& o) const { return text == o.text && color == o.color; }
};

// The lines of a storm stand closer together than entries do: they read as one.
constexpr int STORM_SPACING = 2;

QWidget* user_row(const QString& txt, QLabel** text) {
    QLabel* l = plain_label(txt);
    l->setWordWrap(true);
    l->setMaximumWidth(520);
    l->setProperty("chat", QStringLiteral("user"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(l);
    auto* w = new QWidget;
    w->setProperty("chat", QStringLiteral("row"));
    w->setProperty("entry", int(USER_ENTRY));
    w->setLayout(row);
    *text = l;
    return w;
}

QWidget* ovix_row(const QString& txt, QLabel** text) {
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 2);
    head->setSpacing(6);
    auto* av = new QLabel(QStringLiteral("AI"));
    av->setFixedSize(22, 22);
    av->setAlignment(Qt::AlignCenter);
    av->setProperty("chat", QStringLiteral("avatar"));
    auto* name = new QLabel(QStringLiteral("ZUVO"));
    name->setProperty("chat", QStringLiteral("name"));
    head->addWidget(av);
    head->addWidget(name);
    head->addStretch();

    QLabel* l = plain_label(txt);
    l->setWordWrap(true);
    l->setMaximumWidth(560);
    l->setProperty("chat", QStringLiteral("ovix"));

    auto* w = new QWidget;
    w->setProperty("chat", QStringLiteral("row"));
    w->setProperty("entry", int(OVIX_ENTRY));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addLayout(head);
    // Beside a stretch the label's wrapped height is reckoned at its own width, not the column's.
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(l, 1);
    body->addStretch();
    v->addLayout(body);
    *text = l;
    return w;
}

// A system line showing `shown` (its text with its count).
QLabel* line_label(const QString& shown, const QString& color) {
    QLabel* l = plain_label(shown);
    l->setAlignment(Qt::AlignCenter);
    // A line longer than the column wraps within it; its own width never widens the column.
    l->setWordWrap(true);
    QSizePolicy policy = l->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    l->setSizePolicy(policy);
    const bool known = std::any_of(std::begin(LINE_COLOURS), std::end(LINE_COLOURS),
                                   [&color](const char* c) { return color == QLatin1String(c); });
    if (known) l->setProperty("chat", QStringLiteral("line") + color.mid(1));
    else l->setStyleSheet(line_look(color));
    l->setProperty("entry", int(LINE_ENTRY));
    l->setProperty("line_color", color);
    return l;
}

// The lines of a storm, stacked, each in its own colour.
QWidget* storm_entry(const std::vector<ShownLine>& lines) {
    auto* w = new QWidget;
    w->setProperty("chat", QStringLiteral("row"));
    w->setProperty("entry", int(STORM_ENTRY));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(STORM_SPACING);
    for (const ShownLine& l : lines) v->addWidget(line_label(l.text, l.color));
    return w;
}

QList<QLabel*> storm_labels(const QWidget* storm) {
    return storm->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

// The lines a storm entry shows.
std::vector<ShownLine> storm_lines(const QWidget* storm) {
    std::vector<ShownLine> out;
    for (const QLabel* l : storm_labels(storm)) out.push_back({l->text(), l->property("line_color").toString()});
    return out;
}

// Shows `lines` on a storm entry built for lines of the same colours; false when it is not one.
bool show_storm(QWidget* storm, const std::vector<ShownLine>& lines) {
    const QList<QLabel*> labels = storm_labels(storm);
    if (size_t(labels.size()) != lines.size()) return false;
    for (size_t i = 0; i < lines.size(); ++i)
        if (labels[int(i)]->property("line_color").toString() != lines[i].color) return false;
    for (size_t i = 0; i < lines.size(); ++i)
        if (labels[int(i)]->text() != lines[i].text) labels[int(i)]->setText(lines[i].text);
    return true;
}

// The lines of a system entry as shown.
template <class Lines>
std::vector<ShownLine> shown_lines(const Lines& lines) {
    std::vector<ShownLine> out;
    for (const auto& l : lines) out.push_back({ChatWidget::counted(l.text, l.count), l.color});
    return out;
}

// A system entry: a line's own label, or a storm of several.
QWidget* line_entry(const std::vector<ShownLine>& lines) {
    return lines.size() == 1 ? line_label(lines[0].text, lines[0].color) : storm_entry(lines);
}

// An entry as kept while it is no widget: its kind, its text (a row's or a line's), a line's
// colour, and a storm's lines.
struct KeptEntry {
    int kind;
    QString text, color;
    std::vector<ShownLine> lines;
};

KeptEntry kept_of(QWidget* entry, QLabel* text) {
    KeptEntry k{entry->property("entry").toInt(), text->text(), entry->property("line_color").toString(), {}};
    if (k.kind == STORM_ENTRY) k.lines = storm_lines(entry);
    return k;
}

// The widget of a kept entry; `label` gets its text label.
QWidget* entry_widget(const KeptEntry& k, QLabel** label) {
    if (k.kind == USER_ENTRY) return user_row(k.text, label);
    if (k.kind == OVIX_ENTRY) return ovix_row(k.text, label);
    if (k.kind == STORM_ENTRY) {
        QWidget* w = storm_entry(k.lines);
        *label = storm_labels(w).back();
        return w;
    }
    return *label = line_label(k.text, k.color);
}

// The column's width inside its margins: the width entries are laid out at.
int inner_width(const QWidget* column, const QLayout* layout) {
    const QMargins m = layout->contentsMargins();
    return column->width() - m.left() - m.right();
}

// The height the column gives `w` at the column's inner width.
int entry_height(QWidget* w, int width) {
    w->ensurePolished();  // its looks (fonts, padding) first
    QWidgetItem item(w);
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

QLabel* text_label(QWidget* entry) {
    if (auto* l = qobject_cast<QLabel*>(entry)) return l;
    const auto labels = entry->findChildren<QLabel*>();
    return labels.isEmpty() ? nullptr : labels.back();
}

}  // namespace

// The oldest entries, kept as texts. Each is drawn by a stamp: one hidden-from-sight entry of its
// kind, given the text and rendered in place, so it shows exactly as its own widgets would.
class EarlierEntries : public QWidget {
public:
    using Kept = KeptEntry;

    explicit EarlierEntries(ChatWidget* chat) : chat_(chat) {
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }

    std::vector<Kept> kept;

    void push(Kept k, int height) {
        kept.push_back(std::move(k));
        if (heights_width_ >= 0) heights_.push_back(height);
        updateGeometry();
    }
    Kept pop() {
        Kept k = std::move(kept.back());
        kept.pop_back();
        if (!heights_.empty()) heights_.pop_back();
        updateGeometry();
        return k;
    }
    void measured_at(int width) {
        if (heights_width_ != width) {
            heights_width_ = width;
            heights_.clear();
            for (const Kept& k : kept) heights_.push_back(entry_height(stamp(k), width));
        }
    }
    int height_of(size_t i) const { return heights_[i]; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        auto* self = const_cast<EarlierEntries*>(this);
        self->measured_at(width);
        int h = 0;
        for (int x : heights_) h += x;
        return h + SPACING * std::max(0, int(heights_.size()) - 1);
    }
    QSize sizeHint() const override { return QSize(width(), heightForWidth(width())); }

    static constexpr int SPACING = 10;  // the column's spacing

protected:
    void paintEvent(QPaintEvent* e) override {
        measured_at(width());
        QPainter p(this);
        // A widget rendered into a painter lands at the offset given in the painter's device (the
        // window, a grab or an image), not in this block: where the block lies there is added.
        const QPoint at = (p.deviceTransform().map(QPointF(0, 0)) / devicePixelRatioF()).toPoint();
        int y = 0;
        for (size_t i = 0; i < kept.size() && y <= e->rect().bottom(); ++i) {
            const int h = heights_[i];
            if (y + h > e->rect().top()) {
                QWidget* s = stamp(kept[i]);
                s->setGeometry(-width() - 100, 0, width(), h);
                if (s->layout()) s->layout()->activate();
                s->render(&p, at + QPoint(0, y), QRegion(), QWidget::DrawChildren);
            }
            y += h + SPACING;
        }
        // Seen by a reader (not a view following the end): these entries become widgets again,
        // text selection and all.
        if (!build_owed_ && !chat_->follow_ && chat_->seen()) {
            build_owed_ = true;
            QPointer<ChatWidget> chat(chat_);
            QTimer::singleShot(0, chat_, [chat, this] {
                build_owed_ = false;
                if (chat) chat->_build_seen();
            });
        }
    }

private:
    // The stamp for an entry, holding its text; stamps sit beside this block, out of its sight.
    QWidget* stamp(const Kept& k) {
        QLabel* text = nullptr;
        QWidget*& s = k.kind == USER_ENTRY   ? user_
                      : k.kind == OVIX_ENTRY  ? ovix_
                      : k.kind == STORM_ENTRY ? storm_
                                              : lines_[k.color];
        bool changed = false;
        if (s && k.kind == STORM_ENTRY && storm_lines(s) != k.lines) {
            changed = true;
            if (!show_storm(s, k.lines)) {
                delete s;  // a storm of other lines
                s = nullptr;
            }
        }
        if (!s) {
            s = entry_widget(k, &text);
            s->setParent(this);
            s->move(-100000, 0);
            s->show();
        }
        text = text_label(s);
        if (text->text() != k.text) {
            text->setText(k.text);
            changed = true;
        }
        if (changed) {
            // Each layout keeps its height-for-width; nested ones are not told of new texts.
            for (QLayout* l : s->findChildren<QLayout*>()) l->invalidate();
        }
        return s;
    }

    ChatWidget* chat_;
    std::vector<int> heights_;
    int heights_width_ = -1;
    QWidget* user_ = nullptr;
    QWidget* ovix_ = nullptr;
    QWidget* storm_ = nullptr;
    std::map<QString, QWidget*> lines_;
    bool build_owed_ = false;
};

void ChatWidget::_add_entry(QWidget* w) {
    ml_->addWidget(w);
}

int ChatWidget::built_entries() const { return ml_->count() - (earlier_ ? 1 : 0) + int(held_.size()); }
int ChatWidget::kept_entries() const { return earlier_ ? int(earlier_->kept.size()) : 0; }

QStringList ChatWidget::entry_texts() const {
    QStringList out;
    const auto add = [&out](int kind, const QString& text) {
        if (kind == OVIX_ENTRY) out << QStringLiteral("AI") << QStringLiteral("ZUVO");
        out << text;
    };
    const auto add_lines = [&out](const std::vector<ShownLine>& lines) {
        for (const ShownLine& l : lines) out << l.text;
    };
    if (earlier_)
        for (const EarlierEntries::Kept& k : earlier_->kept) {
            if (k.kind == STORM_ENTRY) add_lines(k.lines);
            else add(k.kind, k.text);
        }
    for (int i = 0; i < ml_->count(); ++i) {
        QWidget* w = ml_->itemAt(i)->widget();
        if (!w || w == earlier_) continue;
        const int kind = w->property("entry").toInt();
        if (kind == STORM_ENTRY) add_lines(storm_lines(w));
        else add(kind, text_label(w)->text());
    }
    for (const LineEntryPtr& h : held_) add_lines(shown_lines(h->lines));
    return out;
}

// The oldest built entries beyond the bound become texts while they sit well above the view (a
// view's height above it, or anywhere while the view is to be taken to the end).
void ChatWidget::_keep_earliest() {
    int built = ml_->count() - (earlier_ ? 1 : 0);
    if (built <= built_max_) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    const bool anywhere = !seen();
    const int above = bar->value() - scroll_->viewport()->height();
    const int width = inner_width(mw_, ml_);
    while (built > built_max_) {
        QWidget* w = ml_->itemAt(earlier_ ? 1 : 0)->widget();
        QLabel* text = w ? text_label(w) : nullptr;
        if (!text || text == live_u_ || text == live_a_ || text->hasSelectedText() || text->underMouse()) break;
        if (!anywhere && w->geometry().bottom() >= above) break;
        if (std::any_of(tail_.begin(), tail_.end(), [w](const LineEntryPtr& t) { return t->widget == w; })) break;
        if (!earlier_) {
            earlier_ = new EarlierEntries(this);
            ml_->insertWidget(0, earlier_);
            earlier_->show();  // at once: its height stands in for the entries' from the next layout on
        }
        earlier_->measured_at(width);
        earlier_->push(kept_of(w, text), entry_height(w, width));
        ml_->removeWidget(w);
        delete w;
        --built;
    }
}

// Kept entries within a view's height of the view are built again, newest first.
void ChatWidget::_build_seen() {
    if (!earlier_ || !seen()) return;
    const int width = inner_width(mw_, ml_);
    earlier_->measured_at(width);
    const int reach = scroll_->verticalScrollBar()->value() - scroll_->viewport()->height();
    int bottom = earlier_->y() + earlier_->heightForWidth(width);
    while (!earlier_->kept.empty() && bottom >= reach) {
        bottom -= earlier_->height_of(earlier_->kept.size() - 1) + EarlierEntries::SPACING;
        const EarlierEntries::Kept k = earlier_->pop();
        QLabel* text = nullptr;
        QWidget* w = entry_widget(k, &text);
        if (k.kind == USER_ENTRY || k.kind == OVIX_ENTRY) static_cast<SelectOnHover*>(hover_)->watch(text);
        ml_->insertWidget(1, w);
        w->show();
    }
    if (earlier_->kept.empty()) {
        ml_->removeWidget(earlier_);
        delete earlier_;
        earlier_ = nullptr;
    }
    ml_->activate();  // laid out before the next paint, in the places the kept ones had
}

QLabel* ChatWidget::_user_lbl(const QString& txt) {
    _build_held();
    tail_.clear();
    QLabel* l = nullptr;
    QWidget* w = user_row(txt, &l);
    static_cast<SelectOnHover*>(hover_)->watch(l);
    _add_entry(w);
    _scroll_later(20);
    return l;
}

QLabel* ChatWidget::_ovix_row(const QString& txt) {
    _build_held();
    tail_.clear();
    QLabel* l = nullptr;
    QWidget* w = ovix_row(txt, &l);
    static_cast<SelectOnHover*>(hover_)->watch(l);
    _add_entry(w);
    _scroll_later(20);
    return l;
}

QString ChatWidget::counted(const QString& text, int count) {
    return count > 1 ? text + QStringLiteral(" ×") + QString::number(count) : text;
}

void ChatWidget::_sys_lbl(const QString& txt, const QString& color) {
    for (size_t i = tail_.size(); i-- > 0;)
        for (size_t j = 0; j < tail_[i]->lines.size(); ++j)
            if (tail_[i]->lines[j].text == txt && tail_[i]->lines[j].color == color) {
                _repeat(i, j);
                return;
            }
    auto e = std::make_shared<LineEntry>();
    e->lines.push_back({txt, color});
    if (!seen() && int(held_.size()) < HELD_MAX) {
        // Nobody sees it yet: it is built when the transcript is seen (or with the next entry).
        held_.push_back(e);
        scroll_owed_ = true;
    } else {
        _build_held();
        _build_entry(*e);
        _scroll_later(20);
    }
    tail_.push_back(e);
    if (int(tail_.size()) > REPEAT_WINDOW) tail_.erase(tail_.begin());
}

// Line `line` of the tail's entry `at` came again.
void ChatWidget::_repeat(size_t at, size_t line) {
    const LineEntryPtr e = tail_[at];
    const bool storm = at + 1 < tail_.size();
    if (storm) {
        // The lines from that entry on took turns: they become one entry where the first stood.
        bool waits = !e->widget;
        for (size_t i = at + 1; i < tail_.size(); ++i) {
            LineEntry& later = *tail_[i];
            e->lines.insert(e->lines.end(), later.lines.begin(), later.lines.end());
            if (later.widget) {
                ml_->removeWidget(later.widget);
                delete later.widget;
                later.widget = nullptr;
            } else {
                waits = true;
                const auto h = std::find(held_.begin(), held_.end(), tail_[i]);
                if (h != held_.end()) held_.erase(h);
            }
        }
        tail_.resize(at + 1);
        if (e->widget && waits) {
            // Entries after it were waiting: it waits with them, as the newest.
            ml_->removeWidget(e->widget);
            delete e->widget;
            e->widget = nullptr;
            held_.push_back(e);
        }
    }
    ++e->lines[line].count;
    if (!e->widget) {
        if (!seen()) {
            scroll_owed_ = true;
            return;
        }
        _build_held();
    } else if (storm && !show_storm(e->widget, shown_lines(e->lines))) {
        QWidget* old = e->widget;
        e->widget = line_entry(shown_lines(e->lines));
        ml_->insertWidget(ml_->indexOf(old), e->widget);
        ml_->removeWidget(old);
        delete old;
        e->widget->show();
    } else if (auto* label = qobject_cast<QLabel*>(e->widget)) {
        label->setText(counted(e->lines[line].text, e->lines[line].count));
    } else {
        show_storm(e->widget, shown_lines(e->lines));
    }
    _scroll_later(20);
}

void ChatWidget::_build_entry(LineEntry& e) {
    e.widget = line_entry(shown_lines(e.lines));
    _add_entry(e.widget);
}

void ChatWidget::_build_held() {
    if (held_.empty()) return;
    std::vector<LineEntryPtr> held;
    held.swap(held_);
    for (const LineEntryPtr& h : held) _build_entry(*h);
}

void ChatWidget::_bot() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    bar->setValue(bar->maximum());
    follow_ = true;
    _keep_earliest();
}

void ChatWidget::add_sys(const QString& t) { _sys_lbl(t); }

void ChatWidget::add_error(const QString& txt) {
    _sys_lbl(QStringLiteral("⚠️  ") + txt, QString::fromLatin1(SYS_ERROR));
}

void ChatWidget::add_warning(const QString& txt) {
    _sys_lbl(QStringLiteral("⚡ ") + txt, QString::fromLatin1(SYS_WARNING));
}

void ChatWidget::add_screen_share_badge(bool active) {
    if (active)
        _sys_lbl(QStringLiteral("🖥️  Screen sharing STARTED — ZUVO ab tumhari screen dekh sakti hai"),
                 QString::fromLatin1(SYS_SHARE_ON));
    else
        _sys_lbl(QStringLiteral("🖥️  Screen sharing STOPPED"), QString::fromLatin1(SYS_SHARE_OFF));
}

void ChatWidget::add_hexaloom_badge(const QString& msg, bool success) {
    _sys_lbl(QStringLiteral("🌐 ") + msg, QString::fromLatin1(success ? SYS_BUILD_OK : SYS_ERROR));
}

void ChatWidget::update_live_user(const QString& t) {
    if (t.trimmed().isEmpty()) {
        live_u_ = nullptr;
        return;
    }
    if (live_u_) {
        live_u_->setText(t);
        _scroll_later(10);
    } else {
        live_u_ = _user_lbl(t);
    }
}

void ChatWidget::update_live_ovix(const QString& t) {
    if (t.trimmed().isEmpty()) {
        live_a_ = nullptr;
        return;
    }
    if (live_a_) {
        live_a_->setText(t);
        _scroll_later(10);
    } else {
        live_a_ = _ovix_row(t);
    }
}

void ChatWidget::finalize_user(const QString& t) {
    if (live_u_) {
        live_u_->setText(t);
        live_u_ = nullptr;
    } else {
        _user_lbl(t);
    }
}

void ChatWidget::finalize_ovix(const QString& t) {
    if (live_a_) {
        live_a_->setText(t);
        live_a_ = nullptr;
    } else {
        _ovix_row(t);
    }
}

}  // namespace fennick
#include "fennick/moc_chat_widget.cpp"
