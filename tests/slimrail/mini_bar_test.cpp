// The mini bar: size and placement, microphone switching, the buttons, dragging, the orb's rings
// and dot, the waveform's bars, and the program run by itself on its own 1920 x 1080 display.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include "slimrail/mini_bar.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

using namespace slimrail;

namespace {

void send_mouse(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton b, Qt::MouseButtons held) {
    const QPoint global = w->mapToGlobal(local);
    QMouseEvent e(type, local, local, global, b, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w, Qt::MouseButton b = Qt::LeftButton) {
    const QPoint c = w->rect().center();
    send_mouse(w, QEvent::MouseButtonPress, c, b, b);
    send_mouse(w, QEvent::MouseButtonRelease, c, b, Qt::NoButton);
}

QImage rendered(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

}  // namespace

TEST(MiniBar, SizeAndPlace) {
    MiniBarWindow bar;
    EXPECT_EQ(bar.size(), QSize(420, 108));
    EXPECT_EQ(bar.minimumSize(), bar.maximumSize());
    EXPECT_FALSE(bar.isVisible());
    EXPECT_TRUE(bar._mic_on);
    EXPECT_FALSE(bar._dragging);
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(bar.testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(bar.pos(), QPoint(g.width() / 2 - 210, g.height() - 108 - 38));
    EXPECT_EQ(bar.widget(), &bar);
    EXPECT_EQ(bar.object(), &bar);
    EXPECT_EQ(bar._pill->size(), QSize(400, 70));
    bar.show();
    EXPECT_EQ(bar._pill->pos(), QPoint(10, 10));

    zuvo::test::LogCapture logs;
    bar._place(nullptr);
    EXPECT_EQ(bar.pos(), QPoint(100, 100));
    EXPECT_TRUE(logs.contains("[MiniBar] _place error: ")) << logs.lines().join("\n").toStdString();
}

TEST(MiniBar, MicSwitchingAndSilentSync) {
    MiniBarWindow bar;
    bar.show();
    QSignalSpy toggled(&bar, &MiniBarWindow::sig_mic_toggled);
    QSignalSpy open(&bar, &MiniBarWindow::sig_open_full);
    click(bar._orb);
    click(bar._orb);
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_FALSE(toggled[0][0].toBool());
    EXPECT_TRUE(toggled[1][0].toBool());
    EXPECT_TRUE(bar._orb->_mic_on);
    EXPECT_TRUE(bar._wave->_active);

    toggled.clear();
    bar.sync_mic(false);
    bar.sync_mic(false);
    EXPECT_TRUE(toggled.isEmpty()) << "sync_mic never reports";
    EXPECT_FALSE(bar._orb->_mic_on);
    EXPECT_FALSE(bar._wave->_active);
    click(bar._orb);
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled[0][0].toBool());

    click(bar._orb, Qt::RightButton);
    click(bar._orb, Qt::MiddleButton);
    EXPECT_EQ(toggled.count(), 1) << "only the left button switches";
    EXPECT_TRUE(open.isEmpty());
}

TEST(MiniBar, BothButtonsAskForTheFullWindow) {
    MiniBarWindow bar;
    QSignalSpy open(&bar, &MiniBarWindow::sig_open_full);
    QSignalSpy toggled(&bar, &MiniBarWindow::sig_mic_toggled);
    bar._new_btn->click();
    EXPECT_EQ(open.count(), 1);
    bar._open_btn->click();
    EXPECT_EQ(open.count(), 2);
    EXPECT_TRUE(toggled.isEmpty());
    EXPECT_TRUE(bar._mic_on);
    EXPECT_EQ(bar._new_btn->text(), "+");
    EXPECT_EQ(bar._new_btn->toolTip(), "New conversation");
    EXPECT_EQ(bar._open_btn->text(), "▶");
    EXPECT_EQ(bar._open_btn->toolTip(), "Open KESMAR  (Ctrl+Alt+A)");
    EXPECT_EQ(bar._new_btn->size(), QSize(42, 42));
    QStringList labels;
    for (QLabel* l : bar.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("KESMAR"));
    EXPECT_TRUE(labels.contains("Ctrl+Alt+A  ·  KESMAR          Ctrl+Alt+B  ·  bar"));
}

TEST(MiniBar, DragsWithTheLeftButtonOnly) {
    MiniBarWindow bar;
    bar.show();
    bar.move(300, 300);
    const QPoint on_pill(200, 14);  // the pill's surface, clear of the row's widgets
    send_mouse(&bar, QEvent::MouseButtonPress, on_pill, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(bar._dragging);
    send_mouse(&bar, QEvent::MouseMove, on_pill + QPoint(50, 0), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(bar.pos(), QPoint(300, 300));

    send_mouse(&bar, QEvent::MouseButtonPress, on_pill, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(bar._dragging);
    EXPECT_EQ(bar._drag_pos, on_pill);
    const QPoint start = bar.mapToGlobal(on_pill);
    QMouseEvent move(QEvent::MouseMove, QPointF(on_pill), QPointF(on_pill), QPointF(start + QPoint(-70, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    EXPECT_EQ(bar.pos(), QPoint(230, 325)) << "no threshold, no clamp";
    send_mouse(&bar, QEvent::MouseButtonRelease, on_pill, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(bar._dragging) << "any release ends the drag";

    // A press on the orb stays with the orb.
    send_mouse(bar._orb, QEvent::MouseButtonPress, QPoint(26, 26), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(bar._dragging);
}

TEST(MicOrb, RingsAndDotByPhase) {
    auto r0 = mic_rings(0.0);
    EXPECT_DOUBLE_EQ(r0[0].rr, 30);
    EXPECT_EQ(r0[0].alpha, 170);
    EXPECT_EQ(r0[0].rect, QRect(-4, -4, 60, 60));
    EXPECT_DOUBLE_EQ(r0[1].rr, 36);
    EXPECT_EQ(r0[1].alpha, 85);
    EXPECT_EQ(r0[1].rect, QRect(-10, -10, 72, 72));
    auto r25 = mic_rings(0.25);
    EXPECT_EQ(r25[0].alpha, 127);
    EXPECT_EQ(r25[0].rect, QRect(-7, -7, 66, 66));
    EXPECT_EQ(r25[1].alpha, 42);
    EXPECT_EQ(r25[1].rect, QRect(-13, -13, 78, 78));
    EXPECT_EQ(mic_dot_alpha(0.0), 180);
    EXPECT_EQ(mic_dot_alpha(0.25), 255);
    EXPECT_EQ(mic_dot_alpha(0.75), 105);

    MicOrb orb;
    EXPECT_EQ(orb.size(), QSize(52, 52));
    orb._tick();
    EXPECT_DOUBLE_EQ(orb._phase, 0.022);
    auto r1 = mic_rings(orb._phase);
    EXPECT_NEAR(r1[0].rr, 30.264, 1e-12);
    EXPECT_EQ(r1[0].alpha, 166);
    EXPECT_EQ(r1[0].rect, QRect(-4, -4, 60, 60));
    for (int i = 1; i < 45; ++i) orb._tick();
    EXPECT_NEAR(orb._phase, 0.99, 1e-9);
    orb._tick();
    EXPECT_NEAR(orb._phase, 0.012, 1e-9) << "wraps on the 46th tick";
}

TEST(MicOrb, PaintsOnAndOff) {
    MicOrb orb;
    orb._phase = 0.25;  // dot at full alpha
    QImage on = rendered(&orb);
    // Ring one (radius 33) crosses the corner diagonal near (2.7, 2.7).
    const QColor ring = QColor::fromRgba(on.pixel(2, 2));
    EXPECT_GT(ring.alpha(), 20);
    EXPECT_GT(ring.red(), ring.blue()) << "pink ring";
    const QColor dot = QColor::fromRgba(on.pixel(46, 46));
    EXPECT_GT(dot.blue(), 200);
    EXPECT_GT(dot.green(), 150);
    EXPECT_GT(QColor::fromRgba(on.pixel(26, 8)).red(), 150) << "red disc";

    orb.set_mic(false);
    QImage off = rendered(&orb);
    EXPECT_EQ(qAlpha(off.pixel(2, 2)), 0) << "no rings while off";
    EXPECT_EQ(QColor::fromRgba(off.pixel(46, 46)), QColor(60, 68, 98)) << "opaque grey-blue dot";
    EXPECT_LT(QColor::fromRgba(off.pixel(26, 8)).red(), 80) << "grey-blue disc";
}

TEST(MicOrb, PressesAndTimer) {
    QWidget parent;
    auto* orb = new MicOrb(&parent);
    QSignalSpy clicked(orb, &MicOrb::clicked);
    send_mouse(orb, QEvent::MouseButtonPress, QPoint(26, 26), Qt::RightButton, Qt::RightButton);
    send_mouse(orb, QEvent::MouseButtonPress, QPoint(26, 26), Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(clicked.count(), 0);
    send_mouse(orb, QEvent::MouseButtonPress, QPoint(26, 26), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(orb->_mic_on) << "the orb never switches itself";
    send_mouse(orb, QEvent::MouseButtonRelease, QPoint(26, 26), Qt::LeftButton, Qt::NoButton);
    send_mouse(orb, QEvent::MouseButtonDblClick, QPoint(26, 26), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2) << "a double-click is a second press";

    EXPECT_FALSE(orb->timer()->isActive()) << "nothing runs while hidden";
    parent.show();
    EXPECT_TRUE(orb->timer()->isActive());
    EXPECT_EQ(orb->timer()->interval(), 16);
    parent.hide();
    EXPECT_FALSE(orb->timer()->isActive());
}

TEST(Waveform, BarsOffAndOn) {
    WaveformWidget w(nullptr, 1234u);
    EXPECT_EQ(w.size(), QSize(63, 24));
    WaveformWidget same(nullptr, 1234u);
    EXPECT_EQ(w._heights, same._heights) << "a seed fixes the heights";
    for (int h : w._heights) {
        EXPECT_GE(h, 4);
        EXPECT_LE(h, 20);
    }
    for (int i = 0; i < 30; ++i) {
        w._tick();
        for (int h : w._heights) ASSERT_TRUE(h >= 4 && h <= 20);
    }

    w.set_active(false);
    for (int i = 0; i < WaveformWidget::BAR_N; ++i) {
        EXPECT_EQ(w.bar_rect(i), QRect(i * 6, 10, 3, 3));
        EXPECT_EQ(w.bar_color(i), QColor(74, 82, 112, 80));
    }
    const auto flat = w._heights;
    w._tick();
    EXPECT_EQ(w._heights, flat) << "ticks do nothing while inactive";
    w.set_active(false);
    EXPECT_EQ(w._heights, flat);

    w.set_active(true);
    EXPECT_EQ(w.bar_rect(0).height(), 3) << "heights change at the next tick";
    EXPECT_EQ(w.bar_color(0), QColor(0, 212, 255, 123));
    w._tick();
    EXPECT_GE(w.bar_rect(0).height(), 4);

    for (auto [h, alpha, y] : {std::tuple{4, 131, 10}, {5, 138, 9}, {20, 255, 2}}) {
        w._heights.fill(h);
        EXPECT_EQ(w.bar_color(3).alpha(), alpha) << h;
        EXPECT_EQ(w.bar_rect(3), QRect(18, y, 3, h)) << h;
    }

    QImage img = rendered(&w);
    EXPECT_GT(qAlpha(img.pixel(1, 12)), 200) << "a 20 px bar is painted";
    EXPECT_EQ(qAlpha(img.pixel(4, 12)), 0) << "gaps stay clear";

    QWidget parent;
    auto* child = new WaveformWidget(&parent, 7u);
    EXPECT_FALSE(child->timer()->isActive());
    parent.show();
    EXPECT_TRUE(child->timer()->isActive());
    EXPECT_EQ(child->timer()->interval(), 360);
    parent.hide();
    EXPECT_FALSE(child->timer()->isActive());
}

TEST(Pill, ButtonsDividersAndPainting) {
    std::unique_ptr<QPushButton> b(_icon_btn("▶"));
    EXPECT_EQ(b->size(), QSize(42, 42));
    EXPECT_TRUE(b->toolTip().isEmpty());
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(b->styleSheet().contains("border-radius: 21px;"));
    std::unique_ptr<QPushButton> c(_icon_btn("+", ""));
    EXPECT_TRUE(c->toolTip().isEmpty());
    std::unique_ptr<QFrame> d(_divider());
    EXPECT_EQ(d->size(), QSize(1, 32));

    PillFrame pill;
    pill.setFixedSize(400, 70);
    QImage img = rendered(&pill);
    EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0) << "outside the rounded end";
    EXPECT_GT(qAlpha(img.pixel(200, 35)), 240) << "the body";
    const QColor mid = QColor::fromRgba(img.pixel(200, 0));
    const QColor side = QColor::fromRgba(img.pixel(50, 0));
    EXPECT_GT(mid.blue(), side.blue() + 20) << "the highlight is brightest in the middle of the top edge";
}

// The program on a display of its own: the bar at (750, 934), its signals on the console.
TEST(Program, RunsByItselfOnA1920x1080Display) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xwininfo = QStandardPaths::findExecutable("xwininfo");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xwininfo.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "needs Xvfb, xwininfo and xdotool";

    // A private server; it writes its display number to the pipe we give it. It never resets: a
    // reset when the first short client leaves would refuse the bar connecting meanwhile.
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray number;
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        number += server.readAllStandardOutput();
        return number.contains('\n');
    }, 30000)) << "no display number";
    const QString display = ":" + QString::fromLatin1(number.trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("XAUTHORITY");

    QProcess bar;
    bar.setProcessEnvironment(env);
    bar.start(QStringLiteral(ZUVO_SLIMRAIL_BIN), QStringList());
    ASSERT_TRUE(bar.waitForStarted(10000));
    auto x11 = [&](const QString& program, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        p.waitForFinished(15000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // "420x108+750+934" in the tree of top-level windows.
    QString tree;
    const bool shown = zuvo::test::wait_until([&] {
        tree = x11(xwininfo, {"-root", "-tree"});
        return tree.contains("420x108+750+934");
    }, 30000);
    EXPECT_TRUE(shown) << tree.toStdString() << "\nthe bar: " << (bar.state() == QProcess::Running ? "running" : "ended")
                       << "\n" << bar.readAllStandardError().toStdString();

    if (shown) {
        // The orb and the buttons where the layout puts them.
        MiniBarWindow here;
        here.show();
        auto at = [&](QWidget* w) {
            const QPoint p = w->mapTo(&here, w->rect().center()) + QPoint(750, 934);
            // Off the bar first, so every click is a fresh move, press and release.
            return QStringList{"mousemove", "5", "5", "sleep", "0.5", "mousemove", QString::number(p.x()),
                               QString::number(p.y()), "sleep", "0.3", "click", "1"};
        };
        QByteArray out;
        auto wait_lines = [&](int n) {
            return zuvo::test::wait_until([&] {
                out += bar.readAllStandardOutput();
                return out.count('\n') >= n;
            }, 20000);
        };
        x11(xdotool, at(here._orb));
        EXPECT_TRUE(wait_lines(1));
        x11(xdotool, at(here._orb));
        EXPECT_TRUE(wait_lines(2));
        x11(xdotool, at(here._new_btn));
        EXPECT_TRUE(wait_lines(3));
        x11(xdotool, at(here._open_btn));
        EXPECT_TRUE(wait_lines(4));
        EXPECT_EQ(QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts),
                  QStringList({"Mic: MUTED", "Mic: ON", "Open KESMAR!", "Open KESMAR!"}));
    }
    bar.kill();
    bar.waitForFinished(10000);
    server.terminate();
    if (!server.waitForFinished(10000)) server.kill();
}
