#include "glimmet/toggle_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "glimmet/kit.h"

namespace glimmet {

ToggleSwitch::ToggleSwitch(bool checked, const QString& name) : QWidget(nullptr) {
    setFixedSize(48, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(name);
    on_ = checked;
    _pos = checked ? 1.0 : 0.0;
    _anim = new QVariantAnimation(this);
    _anim->setDuration(140);
    connect(_anim, &QVariantAnimation::valueChanged, this, &ToggleSwitch::_set_pos);
}

void ToggleSwitch::setChecked(bool on, bool emit_signal) {
    if (on == on_) return;
    on_ = on;
    _anim->stop();
    _anim->setStartValue(_pos);
    _anim->setEndValue(on ? 1.0 : 0.0);
    _anim->start();
    if (emit_signal) emit toggled(on);
}

void ToggleSwitch::_set_pos(const QVariant& v) {
    _pos = v.toDouble();
    update();
}

QColor ToggleSwitch::track_color(double t) {
    const QColor off(255, 255, 255, 36);
    const QColor on = T(QStringLiteral("red"));
    const auto mix = [t](int a, int b) { return int(a + (b - a) * t); };
    return QColor(mix(off.red(), on.red()), mix(off.green(), on.green()), mix(off.blue(), on.blue()),
                  int(off.alpha() + (255 - off.alpha()) * t));
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = _pos;
    p.setPen(Qt::NoPen);
    p.setBrush(track_color(t));
    p.drawRoundedRect(QRectF(1, 3, 46, 22), 11, 11);
    p.setBrush(QColor(QStringLiteral("#FFFFFF")));
    p.drawEllipse(QPointF(13 + 22 * t, 14), 8.5, 8.5);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(QStringLiteral("#FFFFFF")), 1.6));
        p.drawRoundedRect(QRectF(0.8, 2.2, 46.4, 23.6), 12, 12);
    }
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->pos())) setChecked(!on_, true);
}

void ToggleSwitch::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        setChecked(!on_, true);
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace glimmet
#include "glimmet/moc_toggle_switch.cpp"
