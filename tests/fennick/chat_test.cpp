#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "fennick/chat_widget.h"
#include "zuvo/window_cover.h"
#include "zuvo_test/fake_window_cover.h"
#include "zuvo_test/wait.h"

using fennick::ChatWidget;

namespace {

int entries(const ChatWidget& c) { return c.column()->count(); }
QWidget* entry(const ChatWidget& c, int i) { return c.column()->itemAt(i)->widget(); }
// The text label of an entry: a system line is its own label; rows hold theirs last.
QLabel* text_of(const ChatWidget& c, int i) {
    QWidget* w = entry(c, i);
    if (auto* l = qobject_cast<QLabel*>(w)) return l;
    const auto labels = w->findChildren<QLabel*>();
    return labels.isEmpty() ? nullptr : labels.back();
}
// The text document a label keeps while its text can be selected.
bool has_text_document(const QLabel* l) { return !l->findChildren<QTextDocument*>().isEmpty(); }
void send(QWidget* w, QEvent::Type type) {
    QEvent e(type);
    QApplication::sendEvent(w, &e);
}
void drag(QWidget* w, QPoint from, QPoint to) {
    QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}
QColor text_color(QLabel* l) {
    l->ensurePolished();
    return l->palette().color(QPalette::WindowText);
}
// A chat filling `window` at 500×400, shown.
ChatWidget* shown_chat(QWidget& window) {
    auto* lay = new QVBoxLayout(&window);
    auto* chat = new ChatWidget;
    lay->addWidget(chat);
    window.resize(500, 400);
    window.show();
    return chat;
}

// Counts the timer events of single-shot timers and of the transcript's own objects while it lives.
class ChatTimers : public QObject {
public:
    explicit ChatTimers(const QWidget* chat) : chat_(chat) { QCoreApplication::instance()->installEventFilter(this); }
    ~ChatTimers() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Timer) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (o == chat_ || (w && chat_->isAncestorOf(w)) || QByteArray(o->metaObject()->className()) == "QSingleShotTimer")
            ++count;
        return false;
    }

private:
    const QWidget* chat_;
};

}  // namespace

TEST(Chat, BubbleKindsAreBuiltAsTheirRowsAndShowTextPlainly) {
    ChatWidget c;
    c.finalize_user("<b>bold?</b> & <img src=x>");
    c.finalize_ovix("<a href='x'>link</a>");
    c.add_sys("⚡  ZUVO ONLINE");
    ASSERT_EQ(entries(c), 3);

    // User bubble: a row with a stretch and then the label at the right edge.
    QLabel* u = text_of(c, 0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->text(), "<b>bold?</b> & <img src=x>");
    EXPECT_EQ(u->textFormat(), Qt::PlainText);
    EXPECT_TRUE(u->wordWrap());
    EXPECT_EQ(u->maximumWidth(), 520);
    auto* row = qobject_cast<QHBoxLayout*>(entry(c, 0)->layout());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count(), 2);
    EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(row->itemAt(1)->widget(), u);

    // Assistant row: avatar and name above the text.
    QWidget* a = entry(c, 1);
    QLabel* at = text_of(c, 1);
    EXPECT_EQ(at->text(), "<a href='x'>link</a>");
    EXPECT_EQ(at->textFormat(), Qt::PlainText);
    EXPECT_EQ(at->maximumWidth(), 560);
    QStringList names;
    for (QLabel* l : a->findChildren<QLabel*>()) names << l->text();
    EXPECT_EQ(names, (QStringList{"AI", "ZUVO", "<a href='x'>link</a>"}));

    // System line: the label itself, centred, wrapped within the column, never widening it.
    auto* s = qobject_cast<QLabel*>(entry(c, 2));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(s->wordWrap());
    EXPECT_EQ(s->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(s->textFormat(), Qt::PlainText);
}

// Bubble texts are selectable by mouse. The text document that takes is made when the pointer
// comes over the text and dropped when it leaves with nothing selected, not kept for every entry.
TEST(Chat, BubbleTextsAreSelectableByMouseWithNoDocumentKeptPerEntry) {
    ChatWidget c;
    c.resize(700, 400);
    c.show();
    c.finalize_user("Kal ka weather kaisa rahega?");
    c.finalize_ovix("Kal Delhi mein dhoop rahegi, 26°C ke aas-paas.");
    c.add_sys("⚙  get_weather");
    QApplication::processEvents();
    for (int i : {0, 1}) {
        QLabel* l = text_of(c, i);
        EXPECT_FALSE(has_text_document(l)) << i;
        send(l, QEvent::Enter);
        EXPECT_EQ(l->textInteractionFlags(), Qt::TextSelectableByMouse) << i;
        drag(l, QPoint(2, l->height() / 2), QPoint(l->width() - 2, l->height() / 2));
        EXPECT_FALSE(l->selectedText().isEmpty()) << i;
        // A selection outlives the pointer's leaving (to be copied); without one nothing is kept.
        send(l, QEvent::Leave);
        EXPECT_EQ(l->textInteractionFlags(), Qt::TextSelectableByMouse) << i;
        EXPECT_FALSE(l->selectedText().isEmpty()) << i;
        l->setSelection(0, 0);
        send(l, QEvent::FocusOut);
        EXPECT_FALSE(has_text_document(l)) << i;
        send(l, QEvent::Enter);
        send(l, QEvent::Leave);
        EXPECT_FALSE(has_text_document(l)) << i;
        EXPECT_EQ(l->textInteractionFlags(), Qt::NoTextInteraction) << i;
    }
    EXPECT_FALSE(has_text_document(text_of(c, 2)));
}

TEST(Chat, SystemLinesCarryTheirTextsAndColoursWithOpacity) {
    ChatWidget c;
    c.add_sys("🔇 Mic muted");
    c.add_error("❌ API key cannot be empty!");
    c.add_warning("Connection lost — reconnecting...");
    c.add_screen_share_badge(true);
    c.add_screen_share_badge(false);
    c.add_hexaloom_badge("✅ Website ready: demo");
    c.add_hexaloom_badge("build failed", false);

    struct Want {
        QString text;
        int r, g, b, a;
    };
    const std::vector<Want> want = {
        {"🔇 Mic muted", 255, 255, 255, 34},
        {"⚠️  ❌ API key cannot be empty!", 255, 68, 68, 204},
        {"⚡ Connection lost — reconnecting...", 255, 170, 51, 204},
        {"🖥️  Screen sharing STARTED — ZUVO ab tumhari screen dekh sakti hai", 0, 221, 187, 204},
        {"🖥️  Screen sharing STOPPED", 51, 102, 85, 204},
        {"🌐 ✅ Website ready: demo", 68, 255, 136, 204},
        {"🌐 build failed", 255, 68, 68, 204},
    };
    ASSERT_EQ(entries(c), int(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        QLabel* l = text_of(c, int(i));
        EXPECT_EQ(l->text(), want[i].text);
        const QColor col = text_color(l);
        // "#FF4444CC" must not be read as alpha FF, blue CC: an error line is red.
        EXPECT_EQ(col.red(), want[i].r) << i;
        EXPECT_EQ(col.green(), want[i].g) << i;
        EXPECT_EQ(col.blue(), want[i].b) << i;
        EXPECT_EQ(col.alpha(), want[i].a) << i;
    }
}

TEST(Chat, CssColourConversion) {
    EXPECT_EQ(ChatWidget::css_color("#FF4444CC"), "rgba(255,68,68,204)");
    EXPECT_EQ(ChatWidget::css_color("#FFFFFF22"), "rgba(255,255,255,34)");
    EXPECT_EQ(ChatWidget::css_color("#123456"), "#123456");
    EXPECT_EQ(ChatWidget::css_color("#GG4444CC"), "#GG4444CC");
}

TEST(Chat, LiveBubblesFollowTheirStateTable) {
    ChatWidget c;
    // Blank live text with nothing open: nothing.
    c.update_live_user("   ");
    EXPECT_EQ(entries(c), 0);
    EXPECT_EQ(c.live_user(), nullptr);

    c.update_live_user("Hel");
    ASSERT_EQ(entries(c), 1);
    QLabel* bubble = c.live_user();
    ASSERT_NE(bubble, nullptr);
    c.add_sys("⚙  tool");
    c.update_live_ovix("Soch");
    QLabel* row = c.live_ovix();
    ASSERT_EQ(entries(c), 3);

    // Growing text replaces, in place, below later entries.
    c.update_live_user("Hello Zuvo ");
    EXPECT_EQ(entries(c), 3);
    EXPECT_EQ(bubble->text(), "Hello Zuvo ");
    EXPECT_EQ(text_of(c, 0), bubble);

    // Finalizing one side leaves the other open.
    c.finalize_user("Hello Zuvo");
    EXPECT_EQ(bubble->text(), "Hello Zuvo");
    EXPECT_EQ(c.live_user(), nullptr);
    c.update_live_ovix("Soch rahi hoon");
    EXPECT_EQ(row->text(), "Soch rahi hoon");
    EXPECT_EQ(c.live_ovix(), row);

    // A blank update drops the live reference but keeps the text; the next text is new.
    c.update_live_ovix("");
    EXPECT_EQ(c.live_ovix(), nullptr);
    EXPECT_EQ(row->text(), "Soch rahi hoon");
    c.update_live_ovix("Naya");
    ASSERT_EQ(entries(c), 4);
    EXPECT_EQ(text_of(c, 3), c.live_ovix());

    // A final text with no live entry appends one, also when empty.
    c.finalize_user("");
    ASSERT_EQ(entries(c), 5);
    EXPECT_EQ(text_of(c, 4)->text(), "");
    EXPECT_EQ(c.live_user(), nullptr);
    // A typed message while the user's bubble is open fills that bubble.
    c.update_live_user("bol");
    QLabel* open = c.live_user();
    c.finalize_user("typed text");
    EXPECT_EQ(open->text(), "typed text");
    EXPECT_EQ(entries(c), 6);
}

TEST(Chat, EveryAppendScrollsToTheEnd) {
    ChatWidget c;
    c.resize(400, 300);
    c.show();
    for (int i = 0; i < 30; ++i) c.add_sys(QString("line %1").arg(i));
    QScrollBar* bar = c.scroll_area()->verticalScrollBar();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    bar->setValue(0);  // the user scrolls up to read
    c.finalize_ovix(QString("answer ").repeated(80));
    EXPECT_TRUE(zuvo::test::wait_until([&] { return bar->value() > 0 && bar->value() == bar->maximum(); }));
    // Long text wraps within the maximum width; a long system line does not wrap.
    EXPECT_LE(text_of(c, 30)->width(), 560);
}

// Out of sight (another page in front, the window minimised or wholly covered) a line waits as
// text and no timer of the chat runs; seen again, the line is in the chat and scrolled into view.
TEST(Chat, WhileNotSeenLinesWaitAndNoTimerRunsThenTheyShowScrolledIntoView) {
    zuvo::platform::FakeWindowCover cover;
    zuvo::platform::set_window_cover(&cover);
    {
        QWidget window;
        auto* stack = new QStackedWidget(&window);
        auto* other = new QWidget;
        auto* c = new ChatWidget;
        stack->addWidget(other);
        stack->addWidget(c);
        stack->setCurrentWidget(c);
        stack->resize(400, 300);
        window.resize(400, 300);
        window.show();
        for (int i = 0; i < 30; ++i) c->add_sys(QString("line %1").arg(i));
        QScrollBar* bar = c->scroll_area()->verticalScrollBar();
        ASSERT_TRUE(zuvo::test::wait_until([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
        QTest::qWait(40);  // the appends' scrolls have run
        EXPECT_TRUE(c->seen());

        // Seen again with nothing appended, the view stays where the user left it.
        bar->setValue(0);
        stack->setCurrentWidget(other);
        stack->setCurrentWidget(c);
        QTest::qWait(40);
        EXPECT_EQ(bar->value(), 0);

        const QString mic = QStringLiteral("Mic: Koi microphone nahi mila — connect karo");
        const struct {
            const char* how;
            std::function<void()> hide, show;
        } ways[] = {
            {"another page", [&] { stack->setCurrentWidget(other); }, [&] { stack->setCurrentWidget(c); }},
            {"minimised", [&] { window.showMinimized(); }, [&] { window.showNormal(); }},
            {"covered", [&] { cover.cover(window.windowHandle(), true); },
             [&] { cover.cover(window.windowHandle(), false); }},
        };
        int n = entries(*c);
        for (const auto& way : ways) {
            bar->setValue(0);  // scrolled up to read
            way.hide();
            QApplication::processEvents();
            EXPECT_FALSE(c->seen()) << way.how;
            {
                ChatTimers timers(c);
                c->add_error(mic);
                c->add_warning("Connection lost — reconnecting...");
                EXPECT_EQ(c->held_lines(), 2) << way.how;
                // A bubble comes after the lines before it; its scroll waits as well.
                c->finalize_ovix(QStringLiteral("Haan, sun rahi hoon"));
                EXPECT_EQ(c->held_lines(), 0) << way.how;
                QTest::qWait(60);
                EXPECT_EQ(timers.count, 0) << way.how;
            }
            EXPECT_EQ(bar->value(), 0) << way.how;
            c->add_sys("⚙  tool");
            way.show();
            QApplication::processEvents();
            EXPECT_EQ(c->held_lines(), 0) << way.how;
            n += 4;
            ASSERT_EQ(entries(*c), n) << way.how;
            EXPECT_EQ(text_of(*c, n - 4)->text(), QStringLiteral("⚠️  ") + mic) << way.how;
            EXPECT_EQ(text_of(*c, n - 3)->text(), "⚡ Connection lost — reconnecting...") << way.how;
            EXPECT_EQ(text_of(*c, n - 2)->text(), "Haan, sun rahi hoon") << way.how;
            EXPECT_EQ(text_of(*c, n - 1)->text(), "⚙  tool") << way.how;
            EXPECT_EQ(text_color(text_of(*c, n - 4)), QColor(255, 68, 68, 204)) << way.how;
            EXPECT_TRUE(zuvo::test::wait_until([&] {
                const QWidget* last = entry(*c, n - 1);
                return bar->value() > 0 && bar->value() == bar->maximum() && last->isVisible() &&
                       c->scroll_area()->viewport()->rect().contains(
                           last->mapTo(c->scroll_area()->viewport(), last->rect().bottomLeft()));
            })) << way.how;
        }

        // Out of sight for long, the waiting lines are built in batches, so catching up stays short.
        stack->setCurrentWidget(other);
        for (int i = 0; i <= ChatWidget::HELD_MAX; ++i) c->add_sys(QString("retry %1").arg(i));
        EXPECT_EQ(c->held_lines(), 0);
        c->add_sys("last");
        EXPECT_EQ(c->held_lines(), 1);
        EXPECT_EQ(entries(*c), n + ChatWidget::HELD_MAX + 2);  // the column always has them all
    }
    zuvo::platform::set_window_cover(nullptr);
}

namespace {
// Each entry's text; the lines of a storm entry joined by " | ".
QString shown(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    QStringList lines;
    for (QLabel* l : w->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->property("line_color").isValid()) lines << l->text();
    if (!lines.isEmpty()) return lines.join(" | ");
    const auto labels = w->findChildren<QLabel*>();
    return labels.isEmpty() ? QString() : labels.back()->text();
}
QStringList texts_of(const ChatWidget& c) {
    QStringList out;
    for (int i = 0; i < entries(c); ++i) out << shown(entry(c, i));
    return out;
}
}  // namespace

// Repeated system lines are counted and never moved: the order shown is the order things
// happened. Back to back, a line counts in its entry; lines that take turns among the last few
// (a reconnect storm) become one entry where the first of them stood, each line once, in the
// order they first came, with its count. A bubble, another colour or a line older than the last
// few starts a new entry.
TEST(Chat, RepeatedSystemLinesAreCountedWhereTheyFirstStood) {
    const QString lost = "⚡ Connection lost — reconnecting...", os = "⚠️  OSError: refused",
                  mic = "Mic: Koi microphone nahi mila — connect karo", online = "⚡  ZUVO ONLINE";
    struct Case {
        const char* name;
        std::function<void(ChatWidget&)> feed;
        QStringList want;
    };
    const Case cases[] = {
        {"back to back",
         [](ChatWidget& c) {
             for (int i = 0; i < 12; ++i) c.add_warning("Connection lost — reconnecting...");
             c.add_sys("⚡  ZUVO ONLINE");
         },
         {lost + " ×12", online}},
        {"a storm of three lines",
         [](ChatWidget& c) {
             c.add_sys("🎤 Mic active");
             for (int i = 0; i < 12; ++i) {
                 c.add_warning("Connection lost — reconnecting...");
                 c.add_error("OSError: refused");
                 if (i % 3 == 0) c.add_sys("Mic: Koi microphone nahi mila — connect karo");
             }
         },
         {"🎤 Mic active", lost + " ×12 | " + os + " ×12 | " + mic + " ×4"}},
        {"a bubble in between",
         [](ChatWidget& c) {
             c.add_sys("🔇 Mic muted");
             c.finalize_user("hello");
             c.add_sys("🔇 Mic muted");
             c.add_sys("🔇 Mic muted");
         },
         {"🔇 Mic muted", "hello", "🔇 Mic muted ×2"}},
        {"a line again after another",
         [](ChatWidget& c) {
             c.add_sys("🔇 Mic muted");
             c.add_sys("🎤 Mic active");
             c.add_sys("🔇 Mic muted");
         },
         {"🔇 Mic muted ×2 | 🎤 Mic active"}},
        {"the first warning stays above what came after it",
         [](ChatWidget& c) {
             c.add_error("Mic: Koi microphone nahi mila — connect karo");
             c.add_sys("⚡  ZUVO ONLINE");
             c.add_warning("Connection lost — reconnecting...");
             c.finalize_ovix("Main wapas aa gayi");
             c.add_sys("⚡  ZUVO ONLINE");
             c.add_warning("Connection lost — reconnecting...");
             c.add_sys("⚡  ZUVO ONLINE");
         },
         {"⚠️  " + mic, online, lost, "Main wapas aa gayi", online + " ×2 | " + lost}},
        {"a line among a storm's joins it",
         [](ChatWidget& c) {
             for (int i = 0; i < 3; ++i) {
                 c.add_warning("Connection lost — reconnecting...");
                 c.add_sys("⚡  ZUVO ONLINE");
             }
             c.add_sys("🎤 Mic active");
             for (int i = 0; i < 3; ++i) {
                 c.add_warning("Connection lost — reconnecting...");
                 c.add_sys("⚡  ZUVO ONLINE");
             }
         },
         {lost + " ×6 | " + online + " ×6 | 🎤 Mic active"}},
        {"same text, other colour", [](ChatWidget& c) {
             c.add_sys("x");
             c.add_hexaloom_badge("x", false);
             c.add_sys("🌐 x");
         },
         {"x", "🌐 x", "🌐 x"}},
        {"older than the last few",
         [](ChatWidget& c) {
             for (const char* t : {"a", "b", "c", "d", "e", "a"}) c.add_sys(t);
         },
         {"a", "b", "c", "d", "e", "a"}},
    };
    for (const Case& c : cases) {
        QWidget window;
        ChatWidget* chat = shown_chat(window);
        ASSERT_TRUE(chat->seen()) << c.name;
        c.feed(*chat);
        EXPECT_EQ(texts_of(*chat), c.want) << c.name;
        EXPECT_EQ(chat->held_lines(), 0) << c.name;
        QStringList lines;  // every line once, in the entries' order
        for (const QString& e : c.want) lines << e.split(" | ");
        EXPECT_EQ(chat->entry_texts().filter(QRegularExpression("^(?!AI$|ZUVO$)")), lines) << c.name;

        // Out of sight the waiting lines are counted the same way.
        ChatWidget hidden;
        c.feed(hidden);
        EXPECT_FALSE(hidden.seen());
        EXPECT_EQ(hidden.entry_texts().filter(QRegularExpression("^(?!AI$|ZUVO$)")), lines) << c.name << " (out of sight)";
        EXPECT_EQ(texts_of(hidden), c.want) << c.name << " (out of sight)";
    }
}

// A storm counts where it stands: its entry is the same widget in the same place while it grows,
// and the next bubble comes after it.
TEST(Chat, AStormEntryCountsInPlace) {
    QWidget window;
    ChatWidget* c = shown_chat(window);
    c->finalize_user("suno");
    c->add_warning("Connection lost — reconnecting...");
    c->add_error("Receive error: refused");
    c->add_warning("Connection lost — reconnecting...");
    ASSERT_EQ(entries(*c), 2);
    QWidget* storm = entry(*c, 1);
    for (int i = 0; i < 20; ++i) {
        c->add_error("Receive error: refused");
        c->add_warning("Connection lost — reconnecting...");
    }
    EXPECT_EQ(entries(*c), 2);
    EXPECT_EQ(entry(*c, 1), storm);
    EXPECT_EQ(shown(storm), "⚡ Connection lost — reconnecting... ×22 | ⚠️  Receive error: refused ×21");
    // Each line keeps its colour.
    const auto labels = storm->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(text_color(labels[0]), QColor(255, 170, 51, 204));
    EXPECT_EQ(text_color(labels[1]), QColor(255, 68, 68, 204));
    c->finalize_ovix("wapas aa gayi");
    c->add_warning("Connection lost — reconnecting...");
    EXPECT_EQ(texts_of(*c), QStringList({"suno", shown(storm), "wapas aa gayi", "⚡ Connection lost — reconnecting..."}));
}

// Lines that wait out of sight join a storm with the ones built before them; the storm waits
// with them and shows where its first line stood.
TEST(Chat, AStormThatReachesWaitingLinesWaitsWithThem) {
    QStackedWidget stack;
    auto* other = new QWidget;
    auto* c = new ChatWidget;
    stack.addWidget(other);
    stack.addWidget(c);
    stack.setCurrentWidget(c);
    stack.resize(400, 300);
    stack.show();
    c->add_sys("a");
    c->add_sys("b");
    stack.setCurrentWidget(other);
    QApplication::processEvents();
    ASSERT_FALSE(c->seen());
    c->add_sys("c");
    c->add_sys("a");
    c->add_sys("c");
    EXPECT_EQ(c->held_lines(), 1);
    stack.setCurrentWidget(c);
    QApplication::processEvents();
    EXPECT_EQ(texts_of(*c), QStringList({"a ×2 | b | c ×2"}));
    c->add_sys("a");  // counted once more, in its built entry
    EXPECT_EQ(texts_of(*c), QStringList({"a ×3 | b | c ×2"}));
}

// A long transcript keeps its oldest entries as texts, drawn exactly as their widgets were; seen
// again they are widgets again, selectable; every entry's text stays in the chat throughout.
TEST(Chat, OldEntriesAreKeptAsTextsThatLookAsTheirWidgetsAndAreBuiltAgainWhenSeen) {
    ChatWidget plain, kept;  // `plain` keeps every entry a widget
    plain.set_built_max(1 << 20);
    kept.set_built_max(12);
    for (ChatWidget* c : {&plain, &kept}) {
        c->resize(460, 420);
        c->show();
        for (int i = 0; i < 20; ++i) {
            c->finalize_user(QString("sawaal %1: ").arg(i) + QString("kuch lamba sa ").repeated(i % 5 + 1));
            c->add_sys(QString("⚙  tool_%1").arg(i));
            if (i % 4 == 0) c->add_error(QString("fail %1").arg(i));
            if (i % 7 == 0) c->add_hexaloom_badge("site ready", true);
            c->finalize_ovix(QString("jawaab %1 ").arg(i) + QString("yeh raha answer ").repeated(i % 6 + 1));
        }
    }
    QScrollBar* pb = plain.scroll_area()->verticalScrollBar();
    QScrollBar* kb = kept.scroll_area()->verticalScrollBar();
    const auto at_end = [&] {
        return pb->maximum() > 0 && pb->value() == pb->maximum() && kb->value() == kb->maximum() &&
               kb->maximum() == pb->maximum();
    };
    const auto settled = [&] {  // laid out, the kept block in its place
        QWidget* first = kept.column()->itemAt(0)->widget();
        return at_end() && kept.kept_entries() > 0 && first->height() > 0 && first->pos() == QPoint(10, 10);
    };
    ASSERT_TRUE(zuvo::test::wait_until(settled)) << pb->value() << " " << pb->maximum() << " " << kb->value() << " "
                                                 << kb->maximum() << " kept " << kept.kept_entries() << " first "
                                                 << kept.column()->itemAt(0)->widget()->height() << " "
                                                 << kept.column()->itemAt(0)->widget()->y();
    EXPECT_EQ(kept.entry_texts(), plain.entry_texts());
    EXPECT_EQ(kept.built_entries() + kept.kept_entries(), plain.built_entries());
    EXPECT_LE(kept.built_entries(), 14);  // those within a view's height of the view stay built
    EXPECT_LT(kept.findChildren<QLabel*>().size() * 3, plain.findChildren<QLabel*>().size());
    const auto shot = [](QWidget& w, QRect r) {
        QImage img(r.size(), QImage::Format_RGB32);
        img.fill(QColor(14, 12, 18));
        w.render(&img, QPoint(), QRegion(r), QWidget::DrawChildren);
        return img;
    };
    const auto whole = [&](ChatWidget& c) { return shot(c, c.rect()); };
    EXPECT_EQ(whole(kept), whole(plain));
    // The kept block draws what the widgets it stands for drew in its place.
    QWidget* block = kept.column()->itemAt(0)->widget();
    ASSERT_GT(block->height(), 400);
    EXPECT_EQ(shot(*block, block->rect()), shot(*plain.scroll_area()->widget(), block->geometry()));

    // A narrower window: the kept entries take the heights their widgets would.
    for (ChatWidget* c : {&plain, &kept}) c->resize(380, 420);
    ASSERT_TRUE(zuvo::test::wait_until(settled)) << kb->value() << " " << kb->maximum() << " " << pb->maximum() << " kept " << kept.kept_entries() << " " << kept.column()->itemAt(0)->widget()->y();
    EXPECT_GT(kb->maximum(), 3150);
    EXPECT_EQ(whole(kept), whole(plain));

    // The user scrolls to the top: the kept entries in reach are built again, where they were.
    kb->setValue(0);
    pb->setValue(0);
    EXPECT_LT(kept.kept_entries(), kept.entry_texts().size() / 4);
    EXPECT_EQ(whole(kept), whole(plain));
    QApplication::processEvents();
    EXPECT_EQ(kb->value(), 0);
    EXPECT_EQ(kb->maximum(), pb->maximum());
    EXPECT_EQ(kept.entry_texts(), plain.entry_texts());
    EXPECT_EQ(whole(kept), whole(plain));
    QLabel* first = text_of(kept, kept.kept_entries() ? 1 : 0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->text().startsWith("sawaal 0: "));
    send(first, QEvent::Enter);
    EXPECT_EQ(first->textInteractionFlags(), Qt::TextSelectableByMouse);
    send(first, QEvent::Leave);

    // Back at the end, the next entry keeps the oldest as texts again.
    kept.finalize_user("phir se");
    plain.finalize_user("phir se");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return settled() && kept.built_entries() <= 14; }));
    EXPECT_EQ(kept.entry_texts(), plain.entry_texts());
    EXPECT_EQ(whole(kept), whole(plain));
}

// Out of sight the oldest entries are kept as texts at once; a repeated line still counts.
TEST(Chat, OutOfSightOldEntriesAreKeptAsTextsAndRepeatsStillCount) {
    ChatWidget c;
    c.set_built_max(5);
    for (int i = 0; i < 30; ++i) {
        c.finalize_user(QString("u%1").arg(i));
        c.finalize_ovix(QString("a%1").arg(i));
    }
    c.add_sys("⚙  same");
    c.add_sys("⚙  same");
    EXPECT_LE(c.built_entries(), 6);
    const QStringList texts = c.entry_texts();
    ASSERT_EQ(texts.size(), 30 * 4 + 1);
    EXPECT_EQ(texts.first(), "u0");
    EXPECT_EQ(texts.mid(1, 3), (QStringList{"AI", "ZUVO", "a0"}));
    EXPECT_EQ(texts.last(), "⚙  same ×2");
}
