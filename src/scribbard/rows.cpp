#include "scribbard/rows.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "zuvo/text.h"

namespace scribbard {

namespace {
constexpr double TWO_PI = 6.283185307179586;
}

// ---- header ----

AnimatedHeader::AnimatedHeader(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedHeight(58);
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, &AnimatedHeader::_tick);
}

bool AnimatedHeader::pulsing() const { return timer_->isActive(); }

// Shown with its window (or page) and hidden with it: the overlay waits hidden most of the time.
void AnimatedHeader::showEvent(QShowEvent* e) {
    timer_->start();
    QWidget::showEvent(e);
}

void AnimatedHeader::hideEvent(QHideEvent* e) {
    timer_->stop();
    QWidget::hideEvent(e);
}

int AnimatedHeader::glow_alpha(double phase) { return int(90 + 70 * std::sin(phase)); }
int AnimatedHeader::title_green(double phase) { return int(170 + 70 * std::sin(phase)); }

void AnimatedHeader::_tick() {
    phase_ = std::fmod(phase_ + 0.06, TWO_PI);
    update();
}

void AnimatedHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width(), h = height();
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor("#000E1C"));
    g.setColorAt(0.5, QColor("#001530"));
    g.setColorAt(1, QColor("#000E1C"));
    p.fillRect(rect(), g);

    p.setPen(QPen(QColor(0, 220, 150, glow_alpha(phase_)), 2));
    p.drawLine(0, h - 1, w, h - 1);

    QFont emblem(QStringLiteral("Segoe UI Emoji"));
    emblem.setPointSize(20);
    p.setFont(emblem);
    p.setPen(QColor("#00FFB0"));
    p.drawText(14, 40, QString(QChar(0x2B21)));

    QFont title(QStringLiteral("Consolas"));
    title.setPointSize(15);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0, title_green(phase_), 130));
    p.drawText(52, 38, QStringLiteral("ZUVO CODER"));

    QFont sub(QStringLiteral("Consolas"));
    sub.setPointSize(9);
    p.setFont(sub);
    p.setPen(QColor(0, 160, 110, 200));
    p.drawText(54, 52, QStringLiteral("AI Website Builder  •  Live"));
    p.end();
}

// ---- task row ----

const QMap<QString, QString> TodoItem::IC = {
    {"pending", QStringLiteral("○")},
    {"in_progress", QStringLiteral("◐")},
    {"completed", QStringLiteral("✔")},
    {"failed", QStringLiteral("✗")},
};
const QMap<QString, QString> TodoItem::CL = {
    {"pending", "#445566"},
    {"in_progress", "#00FFAA"},
    {"completed", "#00CC66"},
    {"failed", "#FF4444"},
};

TodoItem::TodoItem(const QVariant& item, QWidget* parent) : QWidget(parent) {
    setFixedHeight(26);
    // Items outside the agent's contract (no mapping, values that are no text) show as blanks.
    const QVariantMap m = item.type() == QVariant::Map ? item.toMap() : QVariantMap();
    const QVariant s = m.value(QStringLiteral("status"), QStringLiteral("pending"));
    const QVariant c = m.value(QStringLiteral("content"), QString());
    const QString status = s.type() == QVariant::String ? s.toString() : QString();
    const QString content = c.type() == QVariant::String ? c.toString() : QString();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 1, 8, 1);
    row->setSpacing(6);

    auto* icon = new QLabel(IC.value(status, QStringLiteral("○")));
    icon->setFixedWidth(14);
    icon->setStyleSheet("color:" + CL.value(status, "#445566") + ";font-size:12px;background:transparent;");

    QString color = "#556677", strike, bold;
    if (status == QLatin1String("completed")) {
        color = "#448866";
        strike = "text-decoration:line-through;";
    } else if (status == QLatin1String("in_progress")) {
        color = "#00FFAA";
        bold = "font-weight:bold;";
    } else if (status == QLatin1String("failed")) {
        color = "#FF6666";
    }
    auto* text = new QLabel(zuvo::cut_chars(content, 60));
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet("color:" + color + ";font-size:10px;background:transparent;" + strike + bold);

    row->addWidget(icon);
    row->addWidget(text, 1);
}

// ---- output row ----

QString CodeLine::_col(const QString& line) {
    const QString l = line.toLower();
    const auto any = [&l](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (l.contains(QString::fromUtf8(w))) return true;
        return false;
    };
    if (any({"✔", "done", "complete", "success", "created", "written", "saved", "built"})) return "#00CC66";
    if (any({"✗", "error", "fail", "err", "exception", "traceback"})) return "#FF5555";
    if (any({"→", "reading", "writing", "running", "building", "generating", "fetching"})) return "#00AAFF";
    if (any({"todo", "task", "plan", "step", "installing"})) return "#FFAA00";
    if (line.startsWith(QStringLiteral("  └")) || line.startsWith(QStringLiteral("    "))) return "#336655";
    if (line.startsWith(QLatin1Char('[')) || line.startsWith(QStringLiteral("//"))) return "#888888";
    return "#7AABAA";
}

CodeLine::CodeLine(const QString& line, QWidget* parent) : QLabel(zuvo::cut_chars(line, 140), parent) {
    setStyleSheet("color:" + _col(line) +
                  ";font-family:Consolas,monospace;font-size:10px;background:transparent;padding:0px 6px;");
    setTextFormat(Qt::PlainText);  // agent output often holds markup; show it as written
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

}  // namespace scribbard
#include "scribbard/moc_rows.cpp"
