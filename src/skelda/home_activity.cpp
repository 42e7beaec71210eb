#include "skelda/home_activity.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "skelda/elided_label.h"
#include "skelda/icons.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "skelda/shown_timer.h"
#include "zuvo/clock.h"
#include "zuvo/text.h"

namespace skelda {

ActIcon::ActIcon(const QString& kind_) : QWidget(nullptr), kind(kind_) { setFixedSize(34, 34); }

void ActIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == QLatin1String("vscode")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QStringLiteral("#1F9CF0")));
        QPainterPath path;
        path.moveTo(24, 3);
        for (const QPointF& pt : {QPointF(31, 7), QPointF(31, 27), QPointF(24, 31), QPointF(11, 20), QPointF(5, 25),
                                  QPointF(3, 23), QPointF(3, 11), QPointF(5, 9), QPointF(11, 14)})
            path.lineTo(pt);
        path.closeSubpath();
        p.drawPath(path);
        p.setBrush(QColor(8, 8, 12));
        const QPointF notch[3] = {QPointF(24, 10), QPointF(24, 24), QPointF(15, 17)};
        p.drawPolygon(notch, 3);
    } else if (kind == QLatin1String("google")) {
        QFont f(QStringLiteral("Poppins"));
        f.setPointSize(20);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(QColor(QStringLiteral("#4285F4")));
        p.setBrush(Qt::NoBrush);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("G"));
    } else if (kind == QLatin1String("note")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QStringLiteral("#CFCFD6")));
        p.drawRoundedRect(QRectF(6, 4, 22, 26), 4, 4);
        p.setPen(QPen(QColor(QStringLiteral("#3A3A44")), 2));
        p.drawLine(QLineF(11, 12, 23, 12));
        p.drawLine(QLineF(11, 17, 23, 17));
        p.drawLine(QLineF(11, 22, 18, 22));
    } else if (kind == QLatin1String("pdf")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QStringLiteral("#F0263C")));
        p.drawRoundedRect(QRectF(5, 3, 24, 28), 5, 5);
        QFont f(QStringLiteral("Poppins"));
        f.setPointSize(6);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(QColor(QStringLiteral("#fff")));
        p.drawText(QRectF(5, 18, 24, 12), Qt::AlignCenter, QStringLiteral("PDF"));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(T.red));
        p.drawEllipse(QRectF(3, 3, 28, 28));
        QFont f(QStringLiteral("Poppins"));
        f.setPointSize(10);
        p.setFont(f);
        p.setPen(QColor(QStringLiteral("#fff")));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("\u2022"));
    }
}

RecentActivityCard::RecentActivityCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ra"));
    setStyleSheet(_card_style(QStringLiteral("ra")));
    setFixedHeight(236);

    const double now = zuvo::clock().wall();
    _items = {
        {QStringLiteral("vscode"), QStringLiteral("Opened Visual Studio Code"), now - 120},
        {QStringLiteral("google"), QStringLiteral("Searched on Google"), now - 300},
        {QStringLiteral("note"), QStringLiteral("Created a note"), now - 720},
        {QStringLiteral("pdf"), QStringLiteral("Converted image to PDF"), now - 1080},
    };

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 14, 16, 12);
    lay->setSpacing(6);

    auto* all = home_card_head(lay, QStringLiteral("clock"), QStringLiteral("Recent Activity"));
    connect(all, &QPushButton::clicked, this, [this](bool) { emit sig_view_all(); });

    // Each row is in the card before its widgets, which are put in it before they get their
    // looks: each is styled once, where it is shown.
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        lay->addLayout(row, 1);
        row->setSpacing(12);
        auto* ic = new ActIcon(QStringLiteral("vscode"));
        row->addWidget(ic);
        // Activity lines carry the user's and the model's words: never markup.
        // Shortened at its end where the card is narrow.
        auto* text = new ElidedLabel(QString(), Qt::ElideRight);
        row->addWidget(text, 1);
        text->setStyleSheet(QStringLiteral("color:#EDEBF0;") + F(400, 15) + QStringLiteral(";"));
        auto* time = new QLabel(this);
        time->setTextFormat(Qt::PlainText);
        time->setStyleSheet(QStringLiteral("color:") + T.muted + QStringLiteral(";") + F(400, 13) +
                            QStringLiteral(";"));
        row->addWidget(time);
        _rows.push_back({ic, text, time});
    }

    auto* timer = new QTimer(this);
    timer->setInterval(30000);
    connect(timer, &QTimer::timeout, this, &RecentActivityCard::_render);
    new ShownTimer(timer, this, [this] { _render(); });
    _render();
}

void RecentActivityCard::add(const QString& text, const QString& kind) {
    _items.insert(_items.begin(), Entry{kind, zuvo::cut_chars(text, 34), zuvo::clock().wall()});
    if (_items.size() > 4) _items.resize(4);
    _render();
}

QString RecentActivityCard::_ago(double ts) {
    const double m = std::floor((zuvo::clock().wall() - ts) / 60.0);
    if (!(m >= 1)) return QStringLiteral("just now");
    if (m < 60) return QString::number((long long)m) + QStringLiteral(" min ago");
    return QString::number((long long)std::floor(m / 60)) + QStringLiteral(" hr ago");
}

void RecentActivityCard::_render() {
    const size_t n = std::min(_rows.size(), _items.size());
    for (size_t i = 0; i < n; ++i) {
        _rows[i].icon->kind = _items[i].kind;
        _rows[i].icon->update();
        _rows[i].text->setText(_items[i].text);
        _rows[i].time->setText(_ago(_items[i].ts));
    }
}

}  // namespace skelda
#include "skelda/moc_home_activity.cpp"
