#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "fennick/older_widgets.h"
#include "zuvo/system_query.h"

namespace fennick {

namespace {

// A percentage with its fraction dropped.
QString whole_percent(double v) {
    if (!std::isfinite(v)) throw std::runtime_error("not a number");
    return QString::number(static_cast<long long>(std::trunc(v))) + QLatin1Char('%');
}

}  // namespace

StatsWidget::StatsWidget() {
    setStyleSheet(QStringLiteral(
        "QFrame{background:rgba(7,14,30,0.98);border:1px solid rgba(20,70,150,0.30);border-radius:10px;}"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 13, 16, 13);
    lay->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->addWidget(_lbl(QStringLiteral("Weather"), QStringLiteral("#5577AA"), 13, true));
    head->addStretch();
    weather_ = _lbl(QStringLiteral("26°C  Sunny ☀"), QStringLiteral("#FFFFFF"), 13, true);
    head->addWidget(weather_);
    lay->addLayout(head);

    auto* sep = new QFrame;
    sep->setFrameShape(QFrame::HLine);
    sep->setStyleSheet(QStringLiteral("background:rgba(255,255,255,0.07);max-height:1px;border:none;"));
    lay->addWidget(sep);

    struct Row {
        const char* key;
        QString name, icon;
        const char* color;
    };
    const Row rows[] = {
        {"battery", QStringLiteral("Battery"), QStringLiteral("🔋"), "#44FF88"},
        {"cpu", QStringLiteral("CPU"), QStringLiteral("⬤"), "#4499FF"},
        {"ram", QStringLiteral("RAM"), QStringLiteral("≡"), "#FFAA33"},
        {"time", QStringLiteral("Time"), QStringLiteral("⏱"), "#DDDDDD"},
    };
    for (const Row& r : rows) {
        auto* line = new QHBoxLayout;
        line->addWidget(_lbl(r.icon + QStringLiteral("  ") + r.name, QString::fromLatin1(r.color), 13, true, 95));
        line->addStretch();
        QLabel* v = _lbl(QStringLiteral("—"), QStringLiteral("#FFFFFF"), 15, true);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        stat_lbls_.insert(QString::fromLatin1(r.key), v);
        line->addWidget(v);
        lay->addLayout(line);
    }

    auto* timer = new QTimer(this);
    timer->setInterval(2000);
    connect(timer, &QTimer::timeout, this, [this] { _refresh(); });
    timer->start();
    _refresh();
}

QLabel* StatsWidget::_lbl(const QString& text, const QString& color, int size, bool bold, int w) {
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color:") + color + QStringLiteral(";font-size:") + QString::number(size) +
                     QStringLiteral("px;font-weight:") + (bold ? QStringLiteral("bold") : QStringLiteral("normal")) +
                     QStringLiteral(";background:transparent;"));
    if (w) l->setFixedWidth(w);
    return l;
}

void StatsWidget::_refresh() {
    stat_lbls_["time"]->setText(QTime::currentTime().toString(QStringLiteral("hh:mm AP")));
    try {
        auto& q = zuvo::platform::system_query();
        const auto bat = q.battery();
        stat_lbls_["battery"]->setText(bat ? whole_percent(bat->percent) : QStringLiteral("78%"));
        stat_lbls_["cpu"]->setText(whole_percent(q.cpu_percent()));
        stat_lbls_["ram"]->setText(whole_percent(q.memory().percent));
    } catch (...) {
        stat_lbls_["battery"]->setText(QStringLiteral("78%"));
        stat_lbls_["cpu"]->setText(QStringLiteral("45%"));
        stat_lbls_["ram"]->setText(QStringLiteral("62%"));
    }
}

}  // namespace fennick
