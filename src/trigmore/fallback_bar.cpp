#include "trigmore/fallback_bar.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace trigmore {

MiniBar::MiniBar() : QWidget(nullptr) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    _mic_on = true;
    _drag_pos = QPoint(0, 0);
    _dragging = false;
    _build();
    _place();
}

void MiniBar::_build() {
    setFixedSize(220, 58);
    auto* frame = new QFrame(this);
    frame->setGeometry(0, 0, 220, 58);
    frame->setStyleSheet(QStringLiteral(
        "QFrame{background:rgba(8,13,24,0.97);border:1.5px solid rgba(232,64,106,0.55);border-radius:29px;}"));
    auto* lay = new QHBoxLayout(frame);
    lay->setContentsMargins(14, 8, 14, 8);
    lay->setSpacing(10);
    auto* star = new QLabel(QStringLiteral("✦"));
    star->setStyleSheet(QStringLiteral("color:#e8406a;font-size:12px;background:transparent;"));
    star->setFixedWidth(14);
    auto* hint = new QLabel(QStringLiteral("A=KESMAR  B=BAR"));
    hint->setStyleSheet(QStringLiteral(
        "color:rgba(107,115,148,0.7);font-size:8px;font-family:'Courier New';background:transparent;"));
    _mb = new QPushButton(QStringLiteral("🎤"));
    _mb->setFixedSize(36, 36);
    _mb->setCursor(Qt::PointingHandCursor);
    connect(_mb, &QPushButton::clicked, this, [this] { _tog(); });
    _open = new QPushButton(QStringLiteral("▶"));
    _open->setFixedSize(36, 36);
    _open->setCursor(Qt::PointingHandCursor);
    _open->setStyleSheet(QStringLiteral(
        "QPushButton{background:rgba(0,212,255,0.1);border:1.5px solid rgba(0,212,255,0.45);border-radius:18px;"
        "color:#00d4ff;font-size:13px;}QPushButton:hover{background:rgba(0,212,255,0.25);}"));
    connect(_open, &QPushButton::clicked, this, [this] { emit sig_open_full(); });
    lay->addWidget(star);
    lay->addWidget(hint);
    lay->addWidget(_mb);
    lay->addWidget(_open);
    _ref();
}

void MiniBar::_ref() {
    if (_mic_on) {
        _mb->setText(QStringLiteral("🎤"));
        _mb->setStyleSheet(QStringLiteral(
            "QPushButton{background:rgba(232,64,106,0.15);border:1.5px solid #e8406a;border-radius:18px;font-size:16px;}"
            "QPushButton:hover{background:rgba(232,64,106,0.3);}"));
    } else {
        _mb->setText(QStringLiteral("🔇"));
        _mb->setStyleSheet(QStringLiteral(
            "QPushButton{background:rgba(80,80,100,0.15);border:1.5px solid rgba(150,150,180,0.3);border-radius:18px;"
            "font-size:16px;}"));
    }
}

void MiniBar::_tog() {
    _mic_on = !_mic_on;
    _ref();
    emit sig_mic_toggled(_mic_on);
}

void MiniBar::sync_mic(bool on) {
    _mic_on = on;
    _ref();
}

void MiniBar::_place() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect g = s->geometry();
    // Floor division as written; the screen's own origin is not added.
    auto fdiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    move(fdiv(g.width(), 2) - fdiv(width(), 2), g.height() - height() - 40);
}

void MiniBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        _dragging = true;
        _drag_pos = e->globalPos() - frameGeometry().topLeft();
    }
}

void MiniBar::mouseMoveEvent(QMouseEvent* e) {
    if (_dragging) move(e->globalPos() - _drag_pos);
}

void MiniBar::mouseReleaseEvent(QMouseEvent*) { _dragging = false; }

}  // namespace trigmore
#include "trigmore/moc_fallback_bar.cpp"
