#include "rimshine/overlay.h"

#include <QWidget>

#include "zuvo/capture_exclusion.h"

namespace rimshine {

const Qt::WindowFlags OVERLAY_FLAGS = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                                      Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint;

void _setup_overlay(QWidget* w) {
    if (!w) return;
    w->setAttribute(Qt::WA_TranslucentBackground, true);
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    w->setAttribute(Qt::WA_NoSystemBackground, true);
    w->setFocusPolicy(Qt::NoFocus);
}

void _exclude_from_capture(QWidget* w) {
    if (!w) return;
    try {
        zuvo::platform::capture_exclusion().exclude(w, [w]() { return quintptr(w->winId()); });
    } catch (...) {
        // The window stays capturable.
    }
}

QColor _lerp_color(const QColor& a, const QColor& b, double t) {
    auto channel = [t](int x, int y) { return int(double(x) + double(y - x) * t); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

}  // namespace rimshine
