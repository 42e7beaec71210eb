#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "trigmore/fallback_bar.h"

namespace {

using trigmore::MiniBar;

const char* ACTIVE = "QPushButton{background:rgba(232,64,106,0.15);border:1.5px solid #e8406a;border-radius:18px;font-size:16px;}"
                     "QPushButton:hover{background:rgba(232,64,106,0.3);}";
const char* MUTED = "QPushButton{background:rgba(80,80,100,0.15);border:1.5px solid rgba(150,150,180,0.3);border-radius:18px;"
                    "font-size:16px;}";

TEST(FallbackBar, BuiltHiddenAboveOthersWithTheActiveMicrophone) {
    MiniBar bar;
    QSignalSpy toggled(&bar, &MiniBar::sig_mic_toggled);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(bar.size(), QSize(220, 58));
    const auto f = bar.windowFlags();
    EXPECT_TRUE(f & Qt::FramelessWindowHint);
    EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(bar.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(bar.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(bar._mb->text(), "🎤");
    EXPECT_EQ(bar._mb->styleSheet(), ACTIVE);
    EXPECT_EQ(toggled.count(), 0);
    // Bottom centre of the primary screen, 40 pixels above its edge.
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(bar.pos(), QPoint(g.width() / 2 - 110, g.height() - 98));
}

TEST(FallbackBar, SyncShowsWithoutSignalAndClicksFlipAndSignal) {
    MiniBar bar;
    QSignalSpy toggled(&bar, &MiniBar::sig_mic_toggled);
    QSignalSpy open(&bar, &MiniBar::sig_open_full);
    bar.sync_mic(false);
    EXPECT_EQ(bar._mb->text(), "🔇");
    EXPECT_EQ(bar._mb->styleSheet(), MUTED);
    EXPECT_EQ(toggled.count(), 0);
    bar._mb->click();
    EXPECT_EQ(bar._mb->text(), "🎤");
    bar._mb->click();
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_TRUE(toggled[0][0].toBool());
    EXPECT_FALSE(toggled[1][0].toBool());
    bar._open->click();
    EXPECT_EQ(open.count(), 1);
    EXPECT_FALSE(bar._mic_on);
}

TEST(FallbackBar, LeftDragMovesOtherButtonsDoNot) {
    MiniBar bar;
    bar.move(100, 100);
    const QPoint start = bar.pos();
    auto send = [&](QEvent::Type t, Qt::MouseButton b, QPoint global) {
        // Moves carry the held left button, as in a real drag.
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : t == QEvent::MouseMove ? Qt::LeftButton : Qt::MouseButtons(b);
        QMouseEvent e(t, QPointF(5, 5), QPointF(global), b, held, Qt::NoModifier);
        QApplication::sendEvent(&bar, &e);
    };
    send(QEvent::MouseMove, Qt::NoButton, start + QPoint(50, 50));
    EXPECT_EQ(bar.pos(), start);  // no press: nothing moves
    send(QEvent::MouseButtonPress, Qt::RightButton, start + QPoint(10, 10));
    EXPECT_FALSE(bar._dragging);
    send(QEvent::MouseButtonPress, Qt::LeftButton, bar.frameGeometry().topLeft() + QPoint(10, 10));
    EXPECT_TRUE(bar._dragging);
    send(QEvent::MouseMove, Qt::NoButton, bar.frameGeometry().topLeft() + QPoint(40, 30));
    EXPECT_EQ(bar.pos(), start + QPoint(30, 20));
    send(QEvent::MouseButtonRelease, Qt::RightButton, QPoint());
    EXPECT_FALSE(bar._dragging);
}

}  // namespace
