#include "slimrail/mini_bar.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "zuvo/log.h"

namespace slimrail {

namespace {

int floor_div(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

void say(const QString& text) { zuvo::log_line(QStringLiteral("[MiniBar]"), text); }

}  // namespace

MiniBarWindow::MiniBarWindow()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFixedSize(PW + 2 * PAD, PH + 2 * PAD + 18);
    _build();
    _place(QGuiApplication::primaryScreen());
}

void MiniBarWindow::_build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(PAD, PAD, PAD, 0);
    outer->setSpacing(4);

    _pill = new PillFrame;
    _pill->setFixedSize(PW, PH);
    try {
        auto* shadow = new QGraphicsDropShadowEffect;
        shadow->setBlurRadius(34);
        shadow->setColor(QColor(0, 0, 0, 170));
        shadow->setOffset(0, 7);
        _pill->setGraphicsEffect(shadow);
    } catch (const std::exception& e) {
        say(QStringLiteral("Shadow effect skip: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        say(QStringLiteral("Shadow effect skip: unknown error"));
    }
    outer->addWidget(_pill);

    auto* row = new QHBoxLayout(_pill);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);

    _new_btn = _icon_btn(QStringLiteral("+"), QStringLiteral("New conversation"));
    connect(_new_btn, &QPushButton::clicked, this, &MiniBarWindow::sig_open_full);
    row->addWidget(_new_btn);
    row->addWidget(_divider());

    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("KESMAR"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral(
        "color:rgba(0,212,255,72);font-family:'Courier New';font-size:9px;letter-spacing:4px;background:transparent;"));
    col->addWidget(title);
    _wave = new WaveformWidget;
    col->addWidget(_wave, 0, Qt::AlignCenter);
    row->addLayout(col, 1);

    row->addWidget(_divider());
    _orb = new MicOrb;
    connect(_orb, &MicOrb::clicked, this, &MiniBarWindow::_toggle_mic);
    row->addWidget(_orb);
    row->addWidget(_divider());
    _open_btn = _icon_btn(QStringLiteral("▶"), QStringLiteral("Open KESMAR  (Ctrl+Alt+A)"));
    connect(_open_btn, &QPushButton::clicked, this, &MiniBarWindow::sig_open_full);
    row->addWidget(_open_btn);

    auto* hint = new QLabel(QStringLiteral("Ctrl+Alt+A  ·  KESMAR          Ctrl+Alt+B  ·  bar"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral(
        "color:rgba(0,212,255,38);font-family:'Courier New';font-size:9px;letter-spacing:1px;background:transparent;"));
    outer->addWidget(hint);
}

void MiniBarWindow::_place(QScreen* screen) {
    try {
        if (!screen) throw std::runtime_error("no primary screen");
        const QRect g = screen->geometry();
        move(floor_div(g.width(), 2) - floor_div(width(), 2), g.height() - height() - 38);
    } catch (const std::exception& e) {
        say(QStringLiteral("_place error: ") + QString::fromUtf8(e.what()));
        move(100, 100);
    }
}

void MiniBarWindow::sync_mic(bool on) {
    _mic_on = on;
    _orb->set_mic(on);
    _wave->set_active(on);
}

void MiniBarWindow::_toggle_mic() {
    _mic_on = !_mic_on;
    _orb->set_mic(_mic_on);
    _wave->set_active(_mic_on);
    emit sig_mic_toggled(_mic_on);
}

void MiniBarWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    _dragging = true;
    _drag_pos = e->globalPos() - frameGeometry().topLeft();
}

void MiniBarWindow::mouseMoveEvent(QMouseEvent* e) {
    if (_dragging) move(e->globalPos() - _drag_pos);
}

void MiniBarWindow::mouseReleaseEvent(QMouseEvent*) { _dragging = false; }

}  // namespace slimrail
#include "slimrail/moc_mini_bar.cpp"
