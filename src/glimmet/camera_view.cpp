#include "glimmet/camera_view.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>

#include "glimmet/kit.h"
#include "zuvo/text.h"

namespace glimmet {

const std::vector<StateRow>& CameraView::STATES() {
    static const std::vector<StateRow> rows = {
        {"off", "OFF", "#6C6975"},
        {"connecting", "Connecting", AMBER},
        {"live", "Live", GREEN},
        {"reconnecting", "Reconnecting", AMBER},
        {"error", "Error", "#FF2E43"},
    };
    return rows;
}

const StateRow& CameraView::state_row(const QString& name) {
    for (const StateRow& r : STATES())
        if (r.name == name) return r;
    return STATES().front();
}

CameraView::CameraView() : QWidget(nullptr) {
    setMinimumHeight(190);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _ft = new QTimer(this);
    _ft->setInterval(16);
    connect(_ft, &QTimer::timeout, this, &CameraView::_tick_flash);
    _toast_t = new QTimer(this);
    _toast_t->setSingleShot(true);
    connect(_toast_t, &QTimer::timeout, this, &CameraView::_clear_toast);
    setAccessibleName(QStringLiteral("Camera preview"));
}

void CameraView::set_image(const QImage& img) {
    _img = img;
    update();
}

void CameraView::set_state(const QString& state, const QString& msg) {
    _state = state;
    _msg = msg;
    if (state == QLatin1String("off") || state == QLatin1String("error")) _img = QImage();
    update();
}

void CameraView::set_stats(double fps, std::pair<int, int> res) {
    _fps = fps;
    _res = res;
    update();
}

void CameraView::toast(const QString& text, int ms) {
    _toast = text;
    _toast_t->start(ms);
    update();
}

void CameraView::pulse() {
    _flash = 1.0;
    if (!_ft->isActive()) _ft->start();
}

void CameraView::_tick_flash() {
    _flash = std::max(0.0, _flash - 0.04);
    update();
    if (_flash <= 0.0) _ft->stop();
}

void CameraView::_clear_toast() {
    _toast.clear();
    update();
}

QRectF CameraView::cover_source(QSizeF frame, QRectF r) {
    const double s = std::max(r.width() / frame.width(), r.height() / frame.height());
    const double sw = r.width() / s, sh = r.height() / s;
    return QRectF((frame.width() - sw) / 2, (frame.height() - sh) / 2, sw, sh);
}

std::pair<QString, QString> CameraView::placeholder_texts(const QString& state, const QString& msg) {
    if (state == QLatin1String("off"))
        return {QStringLiteral("Camera band hai"), QStringLiteral("Start dabao — phir ZUVO tumhe real mein dekh sakegi")};
    if (state == QLatin1String("connecting"))
        return {QStringLiteral("Camera shuru ho raha hai…"), QStringLiteral("Pehli baar 2-3 second lag sakte hain")};
    if (state == QLatin1String("error"))
        return {QStringLiteral("Camera nahi chala"), msg.isEmpty() ? QStringLiteral("Dobara try karo") : msg};
    return {QStringLiteral("Camera band hai"), QString()};
}

QString CameraView::rate_text(double fps, std::pair<int, int> res) {
    QString prefix;
    if (res.first != 0)
        prefix = QString::number(res.first) + QStringLiteral("×") + QString::number(res.second) + QStringLiteral(" · ");
    return prefix + zuvo::qs(zuvo::format_fixed(fps, 0)) + QStringLiteral(" fps");
}

int CameraView::confirm_alpha(double flash) { return int(255 * std::min(1.0, 1.6 * flash)); }

void CameraView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(r, 16, 16);
    p.setClipPath(clip);
    p.fillRect(r, QColor(INK));
    const bool showing =
        !_img.isNull() && (_state == QLatin1String("live") || _state == QLatin1String("reconnecting"));
    if (showing && _img.width() > 0 && _img.height() > 0) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r, _img, cover_source(QSizeF(_img.size()), r));
        QLinearGradient top(0, 0, 0, 64);
        top.setColorAt(0, QColor(0, 0, 0, 150));
        top.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRectF(0, 0, r.width(), 64), top);
        QLinearGradient bottom(0, r.height() - 64, 0, r.height());
        bottom.setColorAt(0, QColor(0, 0, 0, 0));
        bottom.setColorAt(1, QColor(0, 0, 0, 160));
        p.fillRect(QRectF(0, r.height() - 64, r.width(), 64), bottom);
        if (_state == QLatin1String("reconnecting")) {
            p.fillRect(r, QColor(5, 4, 7, 150));
            _center_text(p, r, QStringLiteral("Camera dobara connect ho raha hai…"), QStringLiteral("Ek second…"));
        }
    } else {
        _placeholder(p, r);
    }
    _hud(p, r, showing);
}

void CameraView::_placeholder(QPainter& p, const QRectF& r) {
    const auto [title, sub] = placeholder_texts(_state, _msg);
    const QString color = _state == QLatin1String("error") ? QStringLiteral("#FF8A98") : QStringLiteral("#6C6975");
    const QPixmap pm = kit().svg_pixmap(QStringLiteral("camera"), color, 54, 1.4);
    if (!pm.isNull()) p.drawPixmap(int(r.center().x() - 27), int(r.center().y() - 66), pm);
    _center_text(p, r, title, sub, 8);
}

void CameraView::_center_text(QPainter& p, const QRectF& r, const QString& title, const QString& sub, double dy) {
    const QPointF c = r.center();
    p.setPen(T(QStringLiteral("text")));
    p.setFont(_font(15));
    p.drawText(QRectF(r.left() + 20, c.y() + dy, r.width() - 40, 26), Qt::AlignHCenter | Qt::AlignVCenter, title);
    p.setPen(T(QStringLiteral("muted")));
    p.setFont(_font(12, QFont::Normal));
    p.drawText(QRectF(r.left() + 28, c.y() + dy + 28, r.width() - 56, 44),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, sub);
}

void CameraView::_hud(QPainter& p, const QRectF& r, bool showing) {
    const StateRow& row = state_row(_state);
    _chip(p, 14, 14, row.label, row.color);
    const double W = r.width(), H = r.height();
    if (showing && _fps > 0) _chip(p, W - 14, 14, rate_text(_fps, _res), QString(), true);
    if (showing) {
        QPen pen(QColor(255, 46, 67, bracket_alpha(_flash)), bracket_width(_flash), Qt::SolidLine, Qt::RoundCap,
                 Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const struct {
            double x, y, sx, sy;
        } brackets[] = {{16, 50, 1, 1}, {W - 16, 50, -1, 1}, {16, H - 16, 1, -1}, {W - 16, H - 16, -1, -1}};
        for (const auto& b : brackets) {
            QPainterPath path(QPointF(b.x + 24 * b.sx, b.y));
            path.lineTo(b.x, b.y);
            path.lineTo(b.x, b.y + 24 * b.sy);
            p.drawPath(path);
        }
        if (_flash > 0.05) _chip_center(p, r, QStringLiteral("ZUVO ne frame dekha"), confirm_alpha(_flash));
    }
    if (!_toast.isEmpty()) _chip_center(p, r, _toast, 255);
}

void CameraView::_chip(QPainter& p, double x, double y, const QString& text, const QString& dot, bool align_right) {
    const QFont f = _font(11);
    p.setFont(f);
    const bool has_dot = !dot.isEmpty();
    const double w = QFontMetricsF(f).horizontalAdvance(text) + (has_dot ? 34 : 22);
    if (align_right) x -= w;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(QRectF(x, y, w, 26), 13, 13);
    double tx = x + 11;
    if (has_dot) {
        p.setBrush(QColor(dot));
        p.drawEllipse(QPointF(x + 14, y + 13), 4.2, 4.2);
        tx = x + 25;
    }
    p.setPen(T(QStringLiteral("text")));
    p.drawText(QRectF(tx, y, w, 26), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void CameraView::_chip_center(QPainter& p, const QRectF& r, const QString& text, int alpha) {
    p.save();
    p.setOpacity(alpha / 255.0);
    const QFont f = _font(12);
    p.setFont(f);
    const double w = QFontMetricsF(f).horizontalAdvance(text) + 28;
    const QRectF pill(r.center().x() - w / 2, r.height() - 52, w, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 46, 67, 215));
    p.drawRoundedRect(pill, 15, 15);
    p.setPen(QColor(QStringLiteral("#FFFFFF")));
    p.drawText(pill, Qt::AlignCenter, text);
    p.restore();
}

}  // namespace glimmet
#include "glimmet/moc_camera_view.cpp"
