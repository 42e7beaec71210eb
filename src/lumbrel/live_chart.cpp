#include "lumbrel/live_chart.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "lumbrel/ring_gauge.h"
#include "skelda/theme.h"
#include "zuvo/text.h"

namespace lumbrel {

LiveChart::LiveChart(const QString& title, const std::vector<std::pair<QString, QString>>& series,
                     const QString& unit, std::optional<double> fixed_max, int n)
    : title_(title), unit_(unit), fmax_(fixed_max), n_(std::max(2, n)),
      title_font_(pfont(13)), legend_font_(pfont(12, QFont::Normal)), axis_font_(pfont(10, QFont::Normal)) {
    for (const auto& [name, colour] : series) {
        series_.emplace_back(name, QColor(colour));
        data_[name] = std::deque<std::optional<double>>(size_t(n_));
    }
    setMinimumHeight(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(title_);
}

void LiveChart::push(const std::map<QString, double>& values) {
    for (const auto& [name, v] : values) {
        auto it = data_.find(name);
        if (it == data_.end()) continue;
        it->second.push_back(v);
        it->second.pop_front();
    }
    beneath_.update();
}

void LiveChart::hideEvent(QHideEvent* e) {
    beneath_.drop();
    QWidget::hideEvent(e);
}

QString LiveChart::fmt(double v) const {
    if (unit_ == QLatin1String("%")) return zuvo::qs(zuvo::format_fixed(v, 0)) + QLatin1Char('%');
    if (v >= 1024) return zuvo::qs(zuvo::format_fixed(v / 1024, 1)) + QStringLiteral(" MB/s");
    return zuvo::qs(zuvo::format_fixed(v, 0)) + QStringLiteral(" KB/s");
}

double LiveChart::top() const {
    if (fmax_ && *fmax_ != 0) return *fmax_;
    double peak = 0;
    for (const auto& [name, win] : data_)
        for (const auto& v : win)
            if (v) peak = std::max(peak, *v);
    double top = 64;
    while (top < 1.15 * peak) top *= 2;
    return top;
}

const std::deque<std::optional<double>>& LiveChart::window(const QString& name) const {
    return data_.at(name);
}

QStringList LiveChart::legend_texts() const {
    QStringList out;
    for (const auto& [name, colour] : series_) {
        const auto& last = data_.at(name).back();
        out << name + QStringLiteral("  ") + (last ? fmt(*last) : QStringLiteral("\u2014"));
    }
    return out;
}

QStringList LiveChart::axis_labels() const {
    QStringList out;
    const double t = top();
    for (int i = 0; i < 5; ++i) out << fmt((1 - i / 4.0) * t).remove(QStringLiteral(".0"));
    return out;
}

void LiveChart::paintEvent(QPaintEvent* e) {
    const int w = width();
    const int h = height();
    QPainter p(this);
    beneath_.begin(p, e);
    p.setRenderHint(QPainter::Antialiasing);
    const double L = unit_ == QLatin1String("%") ? 46 : 76;
    const double cw = std::max(10.0, w - L - 14);
    const double ch = std::max(10.0, h - 62.0 - 14);

    p.setPen(QColor(QStringLiteral("#EDEBF0")));
    p.setFont(title_font_);
    p.drawText(QRectF(14, 8, w - 28, 24), Qt::AlignLeft | Qt::AlignVCenter, title_);

    const QStringList legend = legend_texts();
    const QFont& lf = legend_font_;
    const QFontMetrics fm(lf);
    double x = 14;
    for (size_t i = 0; i < series_.size(); ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(series_[i].second);
        p.drawEllipse(QPointF(x + 5, 46), 4.5, 4.5);
        p.setBrush(Qt::NoBrush);
        const int tw = fm.horizontalAdvance(legend[int(i)]);
        p.setPen(QColor(skelda::T.muted));
        p.setFont(lf);
        p.drawText(QRectF(x + 14, 34, tw + 8, 24), Qt::AlignLeft | Qt::AlignVCenter, legend[int(i)]);
        x += tw + 40;
    }

    const double t = top();
    const QStringList labels = axis_labels();
    p.setFont(axis_font_);
    for (int i = 0; i < 5; ++i) {
        const double y = 62 + ch * i / 4;
        p.setPen(QPen(QColor(255, 255, 255, 18), 1));
        p.drawLine(QPointF(L, y), QPointF(L + cw, y));
        p.setPen(QColor(skelda::T.dim));
        p.drawText(QRectF(0, y - 9, L - 6, 18), Qt::AlignRight | Qt::AlignVCenter, labels[i]);
    }

    for (const auto& [name, colour] : series_) {
        const auto& win = data_.at(name);
        std::vector<QPointF> pts;
        for (int k = 0; k < n_; ++k) {
            if (!win[size_t(k)]) continue;
            const double v = *win[size_t(k)];
            pts.emplace_back(L + cw * k / (n_ - 1), 62 + ch - std::min(v, t) / t * ch);
        }
        if (pts.size() < 2) continue;
        QPainterPath curve(pts.front());
        for (size_t i = 1; i < pts.size(); ++i) {
            const QPointF a = pts[i - 1], b = pts[i];
            const double xm = (a.x() + b.x()) / 2;
            curve.cubicTo(QPointF(xm, a.y()), QPointF(xm, b.y()), b);
        }
        QPainterPath area = curve;
        area.lineTo(pts.back().x(), 62 + ch);
        area.lineTo(pts.front().x(), 62 + ch);
        area.closeSubpath();
        QLinearGradient grad(0, 62, 0, 62 + ch);
        QColor c0 = colour, c1 = colour;
        c0.setAlpha(95);
        c1.setAlpha(0);
        grad.setColorAt(0, c0);
        grad.setColorAt(1, c1);
        p.setPen(Qt::NoPen);
        p.fillPath(area, grad);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(curve);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(pts.back(), 3.6, 3.6);
    }
    p.end();
    beneath_.end();
}

}  // namespace lumbrel
#include "lumbrel/moc_live_chart.cpp"
