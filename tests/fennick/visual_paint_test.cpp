#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "fennick/chat_widget.h"
#include "fennick/goal_orb.h"
#include "fennick/older_widgets.h"
#include "fennick/task_manager_dialog.h"
#include "zuvo/window_cover.h"
#include "zuvo_test/fake_window_cover.h"
#include "zuvo_test/frames.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using namespace fennick;

namespace {

QString artifacts() {
    const QString dir = QCoreApplication::applicationDirPath() + "/../artifacts";
    QDir().mkpath(dir);
    return dir;
}

QRect rect_in(QWidget* root, QWidget* w) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

// The most strongly coloured pixel inside `r`: where the text of a system line is drawn.
QColor strongest(const QImage& img, const QRect& r) {
    QColor best(0, 0, 0);
    int best_score = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int score = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (score > best_score) {
                best_score = score;
                best = c;
            }
        }
    return best;
}

bool near(const QColor& a, const QColor& b, int tol) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

std::string str(const QColor& c) {
    return "(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + ")";
}

// A transcript as a session fills it: every kind of entry, long answers, a reconnect storm.
void fill_transcript(ChatWidget& c) {
    c.add_sys("⚡  ZUVO ONLINE");
    for (int i = 0; i < 18; ++i) {
        c.finalize_user(QString("sawaal %1: ").arg(i) + QString("kuch lamba sa ").repeated(i % 5 + 1));
        c.add_sys(QString("⚙  tool_%1(city=Delhi)").arg(i));
        if (i % 4 == 0) c.add_error(QString("Receive error: connection refused %1").arg(i));
        if (i % 5 == 0)
            for (int k = 0; k < 3; ++k) {
                c.add_warning("Connection lost — reconnecting...");
                c.add_sys("⚡  ZUVO ONLINE");
            }
        if (i % 7 == 0) c.add_hexaloom_badge("✅ Website ready: portfolio");
        c.finalize_ovix(QString("jawaab %1 ").arg(i) + QString("yeh raha answer ").repeated(i % 6 + 1));
    }
}

// A window that holds a transcript away from its corner, as the main window does: a side bar
// on the left and a bar above it.
struct ChatWindow {
    std::unique_ptr<QWidget> root;
    ChatWidget* chat = nullptr;

    ChatWindow(int built_max, int x) : root(std::make_unique<QWidget>()) {
        root->setObjectName("root");
        root->setStyleSheet("#root{background:#05070C;}#side{background:#0B1020;}#bar{background:#101828;}");
        root->setAttribute(Qt::WA_StyledBackground);
        auto* outer = new QHBoxLayout(root.get());
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        auto* side = new QWidget;
        side->setObjectName("side");
        side->setAttribute(Qt::WA_StyledBackground);
        side->setFixedWidth(230);
        outer->addWidget(side);
        auto* col = new QVBoxLayout;
        col->setContentsMargins(18, 0, 18, 18);
        auto* bar = new QWidget;
        bar->setObjectName("bar");
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setFixedHeight(96);
        col->addWidget(bar);
        chat = new ChatWidget;
        chat->set_built_max(built_max);
        col->addWidget(chat, 1);
        outer->addLayout(col, 1);
        fill_transcript(*chat);
        root->setGeometry(x, 40, 760, 900);
        root->show();
    }
    QScrollBar* bar() const { return chat->scroll_area()->verticalScrollBar(); }
    QImage on_screen() const { return QGuiApplication::primaryScreen()->grabWindow(root->winId()).toImage(); }
    QImage grabbed() const { return root->grab().toImage(); }
};

}  // namespace

class Paint : public zuvo::test::HomeTest {};

// The entries kept as texts are painted where their widgets would be, inside a window that holds
// the transcript away from its corner: on screen, grabbed while the window is covered, and with
// the view on older entries, pixel for pixel as a transcript that keeps every entry a widget.
TEST_F(Paint, KeptEntriesInsideAWindowPaintExactlyAsTheirWidgets) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    zuvo::platform::FakeWindowCover cover;
    zuvo::platform::set_window_cover(&cover);
    {
        ChatWindow plain(1 << 20, 0), kept(12, 800);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plain.root.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(kept.root.get()));
        ASSERT_GT(kept.chat->mapTo(kept.root.get(), QPoint(0, 0)).x(), 200);
        ASSERT_TRUE(zuvo::test::wait_until([&] {
            return plain.bar()->maximum() > 0 && plain.bar()->value() == plain.bar()->maximum() &&
                   kept.bar()->value() == kept.bar()->maximum() && kept.bar()->maximum() == plain.bar()->maximum() &&
                   kept.chat->kept_entries() > 0;
        })) << kept.bar()->maximum() << " " << plain.bar()->maximum() << " kept " << kept.chat->kept_entries();
        ASSERT_EQ(kept.chat->entry_texts(), plain.chat->entry_texts());
        const auto compare = [&](const char* what, bool screen) {
            QTest::qWait(60);
            QApplication::processEvents();
            const QImage k = kept.grabbed(), p = plain.grabbed();
            if (zuvo::test::max_channel_diff(k, p) != 0) {
                k.save(artifacts() + "/fennick_chat_kept_differs.png");
                p.save(artifacts() + "/fennick_chat_kept_plain.png");
            }
            EXPECT_EQ(zuvo::test::max_channel_diff(k, p), 0) << what << ": grabbed";
            if (screen) EXPECT_EQ(zuvo::test::max_channel_diff(kept.on_screen(), plain.on_screen()), 0) << what << ": on screen";
        };
        compare("at the end", true);

        // Covered: nobody sees it, so the kept entries stay texts wherever the view is.
        for (ChatWindow* w : {&plain, &kept}) cover.cover(w->root->windowHandle(), true);
        QApplication::processEvents();
        ASSERT_FALSE(kept.chat->seen());
        const int kept_count = kept.chat->kept_entries();
        QWidget* block = kept.chat->column()->itemAt(0)->widget();
        ASSERT_GT(block->height(), 600);
        for (const int value : {0, block->height() / 3, block->height() - 200}) {
            SCOPED_TRACE(value);
            plain.bar()->setValue(value);
            kept.bar()->setValue(value);
            ASSERT_EQ(kept.bar()->value(), value);
            compare("covered, the view on older entries", true);
            EXPECT_EQ(kept.chat->kept_entries(), kept_count) << "painted from the kept texts";
        }
        kept.root->grab().save(artifacts() + "/fennick_chat_kept_block.png");

        // Seen again with the view on older entries: built again where they were drawn.
        for (ChatWindow* w : {&plain, &kept}) cover.cover(w->root->windowHandle(), false);
        QApplication::processEvents();
        compare("seen again", true);
        EXPECT_LT(kept.chat->kept_entries(), kept_count);
    }
    zuvo::platform::set_window_cover(nullptr);
}

TEST_F(Paint, ChatShowsEachEntryKindInItsColours) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    QWidget root;
    root.setObjectName("root");
    root.setStyleSheet("#root{background:#000000;}");
    root.setAttribute(Qt::WA_StyledBackground);
    auto* lay = new QHBoxLayout(&root);
    auto* chat = new ChatWidget;
    lay->addWidget(chat);

    chat->add_sys("⚡  ZUVO ONLINE");
    chat->finalize_user("Kal ka weather kaisa rahega? <b>not bold</b>");
    chat->finalize_ovix("Kal Delhi mein dhoop rahegi, 26°C ke aas-paas. Bahar jaane ka plan bana sakte ho!");
    chat->add_sys("⚙  get_weather(city=Delhi)");
    chat->add_error("API key galat hai — Settings → API key badlo");
    chat->add_warning("Connection lost — reconnecting...");
    chat->add_screen_share_badge(true);
    chat->add_screen_share_badge(false);
    chat->add_hexaloom_badge("✅ Website ready: portfolio");
    chat->add_hexaloom_badge("Build failed: no index.html", false);
    chat->update_live_user("Aur parso ka");

    root.resize(720, 860);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    QApplication::processEvents();
    const QImage img = root.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(img.save(artifacts() + "/fennick_chat.png"));

    auto* col = chat->column();
    auto label_at = [&](int i) -> QLabel* {
        QWidget* w = col->itemAt(i)->widget();
        if (auto* l = qobject_cast<QLabel*>(w)) return l;
        return w->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).back();
    };

    // User bubble: dark red fill, at the right edge of the column.
    QLabel* user = label_at(1);
    const QRect ur = rect_in(&root, user);
    const QColor fill = img.pixelColor(ur.left() + 5, ur.bottom() - 4);
    EXPECT_TRUE(near(fill, QColor(56, 21, 29), 6)) << str(fill);
    EXPECT_GT(ur.left(), rect_in(&root, chat).center().x());
    // Assistant row at the left edge.
    QLabel* answer = label_at(2);
    EXPECT_LT(rect_in(&root, answer).left(), rect_in(&root, chat).center().x());
    // A long answer wraps onto a second line inside its 560 px, nothing cut off.
    EXPECT_LE(answer->width(), 560);
    EXPECT_GE(answer->height(), answer->heightForWidth(answer->width()));
    EXPECT_GT(answer->height(), QFontMetrics(answer->font()).lineSpacing() * 3 / 2);

    struct Line {
        int index;
        const char* what;
        std::function<bool(const QColor&)> ok;
    };
    const std::vector<Line> lines = {
        {4, "error is red", [](const QColor& c) { return c.red() > 120 && c.red() > c.blue() + 60 && c.red() > c.green() + 60; }},
        {5, "warning is orange", [](const QColor& c) { return c.red() > 120 && c.green() > c.blue() + 40; }},
        {6, "share on is teal", [](const QColor& c) { return c.green() > c.red() + 60 && c.blue() > c.red() + 40; }},
        {8, "built is green", [](const QColor& c) { return c.green() > c.red() + 50 && c.green() > c.blue() + 30; }},
        {9, "failed build is red", [](const QColor& c) { return c.red() > c.blue() + 60 && c.red() > c.green() + 60; }},
    };
    for (const Line& l : lines) {
        // Only the words, not the colour emoji before them: the text is centred in the label.
        QLabel* lbl = label_at(l.index);
        QRect r = rect_in(&root, lbl);
        const QFontMetrics fm(lbl->font());
        const QString text = lbl->text();
        const int first_space = text.indexOf(' ');
        const int mid = r.center().x();
        const int words_from = mid - fm.horizontalAdvance(text) / 2 +
                               fm.horizontalAdvance(text.left(text.indexOf(' ', first_space + 2) + 1));
        r.setLeft(words_from + 2);
        r.setRight(mid + fm.horizontalAdvance(text) / 2 - 2);
        const QColor c = strongest(img, r);
        EXPECT_TRUE(l.ok(c)) << l.what << " " << str(c);
    }
    // The default line is faint: no bright pixel at all.
    const QColor faint = strongest(img, rect_in(&root, label_at(0)));
    EXPECT_LT(std::max({faint.red(), faint.green(), faint.blue()}), 90) << str(faint);
}

TEST_F(Paint, GoalOrbDrawsBackgroundRingsAndTitleInTheStateColours) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    struct Case {
        const char* state;
        QColor title;
    };
    for (const Case& c : {Case{"idle", QColor("#BB9900")}, Case{"listening", QColor("#00D4FF")},
                          Case{"speaking", QColor("#FFD060")}}) {
        SCOPED_TRACE(c.state);
        GoalOrb orb;
        orb.resize(500, 420);
        orb.set_state(c.state);
        orb.set_energy(700);
        for (int i = 0; i < 10; ++i) orb._tick();
        orb.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&orb));
        const QImage img = orb.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_TRUE(img.save(artifacts() + QString("/fennick_goal_orb_%1.png").arg(c.state)));

        // The corners are the dark panel (or a faint star).
        const QColor corner = img.pixelColor(2, 417);
        EXPECT_LT(corner.red() + corner.green() + corner.blue(), 150) << str(corner);
        // The title is drawn in the first ring colour.
        int title_hits = 0;
        for (int y = 160; y < 260; ++y)
            for (int x = 150; x < 350; ++x)
                if (near(img.pixelColor(x, y), c.title, 30)) ++title_hits;
        EXPECT_GT(title_hits, 100);
        // A ring crosses the horizontal line right of the centre, between 80 and 180 px out.
        int best = 0;
        for (int x = 250 + 80; x < 250 + 180; ++x) {
            const QColor p = img.pixelColor(x, 210);
            best = std::max(best, std::max({p.red(), p.green(), p.blue()}));
        }
        EXPECT_GT(best, std::string(c.state) == "idle" ? 40 : 150);
    }
}

TEST_F(Paint, OlderWidgetsAndDialogsKeepTheirOwnLooks) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    home().write("Documents/KESMAR_Data/tasks/tasks.json",
                 R"([{"id": "aaaa0001", "title": "Call maa", "status": "pending", "due": "2026-12-20T18:30:00"},
                     {"id": "bbbb0002", "title": "दूध लाना ☕", "status": "done", "due": ""}])");
    TaskManagerDialog tasks;
    tasks.resize(480, 440);
    tasks.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tasks));
    QApplication::processEvents();
    const QImage ti = tasks.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(ti.save(artifacts() + "/fennick_task_manager.png"));
    EXPECT_TRUE(near(ti.pixelColor(3, 3), QColor("#050810"), 3)) << str(ti.pixelColor(3, 3));
    // The Delete button is red, the others blue.
    const QRect del = rect_in(&tasks, tasks.delete_button());
    const QColor dc = ti.pixelColor(del.left() + 4, del.center().y());
    EXPECT_TRUE(near(dc, QColor("#992222"), 6)) << str(dc);
    const QRect done = rect_in(&tasks, tasks.done_button());
    const QColor bc = ti.pixelColor(done.left() + 4, done.center().y());
    EXPECT_TRUE(near(bc, QColor("#2244BB"), 6)) << str(bc);

    QWidget root;
    root.setObjectName("root");
    root.setStyleSheet("#root{background:#02050C;}");
    root.setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QHBoxLayout(&root);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* side = new LeftSidebar(true);
    side->update_mic_level(37.9);
    side->update_screenshare_status(true);
    outer->addWidget(side);
    auto* col = new QVBoxLayout;
    auto* top = new TopBar;
    top->set_status("listening", "LISTENING");
    col->addWidget(top);
    auto* stats = new StatsWidget;
    col->addWidget(stats);
    col->addStretch();
    col->addWidget(new BottomControls);
    outer->addLayout(col, 1);
    root.resize(900, 760);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    QApplication::processEvents();
    const QImage oi = root.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(oi.save(artifacts() + "/fennick_older_widgets.png"));
    const QColor sb = oi.pixelColor(100, 500);
    EXPECT_TRUE(near(sb, QColor("#06101E"), 3)) << str(sb);
}
