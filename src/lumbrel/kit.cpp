#include "lumbrel/kit.h"

#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "lumbrel/bus.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/async.h"
#include "zuvo/error.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace lumbrel {

using skelda::F;
using skelda::T;
using zuvo::Json;

QLabel* _label(const QString& text, const QString& color, double size, bool bold) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);  // transcripts and session facts are never markup
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:") + (color.isEmpty() ? T.muted : color) + QStringLiteral(";") +
                     F(bold ? 700 : 400, size));
    return l;
}

const QString INPUT_CSS =
    QStringLiteral("QLineEdit{background:rgba(255,255,255,0.05);color:#fff;border:1px solid rgba(255,255,255,0.14);"
                   "border-radius:10px;padding:8px 12px;") +
    F(400, 14) + QStringLiteral("selection-background-color:") + T.red +
    QStringLiteral(";}QLineEdit:focus{border:1px solid ") + T.red + QStringLiteral(";}");

const QString LIST_CSS =
    QStringLiteral("QListWidget,QTreeWidget{background:rgba(255,255,255,0.03);color:#EDEBF0;border:1px solid "
                   "rgba(255,255,255,0.08);border-radius:10px;") +
    F(400, 14) +
    QStringLiteral("outline:0;}QListWidget::item,QTreeWidget::item{padding:6px 8px;border-radius:6px;}"
                   "QListWidget::item:selected,QTreeWidget::item:selected{background:rgba(255,46,67,0.28);color:#fff;}"
                   "QListWidget::item:hover,QTreeWidget::item:hover{background:rgba(255,255,255,0.06);}"
                   "QHeaderView::section{background:rgba(255,255,255,0.05);color:") +
    T.muted + QStringLiteral(";border:none;padding:6px 8px;") + F(600, 12) +
    QStringLiteral("}QScrollBar:vertical{background:transparent;width:8px;}QScrollBar::handle:vertical{background:"
                   "rgba(255,255,255,0.18);border-radius:4px;}QScrollBar::add-line:vertical,"
                   "QScrollBar::sub-line:vertical{height:0;}");

// ---- RadioList -------------------------------------------------------------------------

RadioList::RadioList(const Options& options, const QString& current) : QWidget(nullptr) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    for (const auto& [key, label] : options) {
        // "&" would otherwise turn into a shortcut mark.
        auto* b = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(38);
        const QString k = key;
        connect(b, &QPushButton::clicked, this, [this, k] { emit changed(k); });
        bool replaced = false;
        for (auto& entry : _b)
            if (entry.first == key) {  // a repeated key keeps its place and takes the later button
                entry.second = b;
                replaced = true;
            }
        if (!replaced) _b.emplace_back(key, b);
        lay->addWidget(b);
    }
    set_current(current);
}

QStringList RadioList::keys() const {
    QStringList out;
    for (const auto& entry : _b) out << entry.first;
    return out;
}

void RadioList::set_current(const QString& cur) {
    static const QString marks = QStringLiteral("●○ ");
    for (const auto& [key, b] : _b) {
        const bool on = !cur.isNull() && key == cur;
        QString text = b->text();
        int i = 0;
        while (i < text.size() && marks.contains(text[i])) ++i;
        b->setText((on ? QStringLiteral("●  ") : QStringLiteral("○  ")) + text.mid(i));
        const QString css = skelda::css3d(QStringLiteral("QPushButton"), on ? QStringLiteral("active") : QStringLiteral("ghost"),
                                          10, F(500, 12), QStringLiteral("#FFFFFF"),
                                          QStringLiteral("text-align:left;padding:0 14px;"));
        if (b->styleSheet() != css) b->setStyleSheet(css);  // set again, it would be parsed again
        if (!b->graphicsEffect()) skelda::lift(b, 10, 3, 150);
    }
}

// ---- LevelBar --------------------------------------------------------------------------

LevelBar::LevelBar() : QWidget(nullptr) { setFixedHeight(12); }

void LevelBar::set_level(double rms) {
    double v = rms / 100.0;
    if (!(v > 0.0)) v = 0.0;  // negative or not a number: the bare track
    _v = std::min(v, 1.0);
    update();
}

void LevelBar::paintEvent(QPaintEvent*) {
    const int w = width();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 25));
    p.drawRoundedRect(QRectF(0, 2, w, 8), 4, 4);
    QLinearGradient g(QPointF(0, 0), QPointF(w, 0));
    g.setColorAt(0, QColor(QStringLiteral("#2BD66B")));
    g.setColorAt(0.65, QColor(QStringLiteral("#F5C542")));
    g.setColorAt(1, QColor(T.red));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 2, w * _v, 8), 4, 4);
}

// ---- state readers ---------------------------------------------------------------------

namespace {

const Json* entry(const Json& st, const char* key) {
    if (!st.is_object()) return nullptr;
    auto it = st.find(key);
    return it == st.end() ? nullptr : &*it;
}

std::optional<double> number_of(const Json& v, bool whole) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number_integer()) return double(v.get<long long>());
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return whole ? std::trunc(d) : d;
    }
    if (v.is_string()) {
        const QString t = zuvo::strip(zuvo::qs(v.get<std::string>()));
        bool ok = false;
        if (whole) {
            const long long n = t.toLongLong(&ok);
            if (ok) return double(n);
        } else {
            const double d = t.toDouble(&ok);
            if (ok && std::isfinite(d)) return d;
        }
    }
    return std::nullopt;
}

}  // namespace

bool st_has(const Json& st, const char* key) { return entry(st, key) != nullptr; }

bool st_truth(const Json& st, const char* key, bool dflt) {
    const Json* v = entry(st, key);
    return v ? zuvo::truthy(*v) : dflt;
}

long long st_int(const Json& st, const char* key, long long dflt) {
    const Json* v = entry(st, key);
    if (!v) return dflt;
    const std::optional<double> n = number_of(*v, true);
    if (!n || std::fabs(*n) > 9.0e15) return dflt;
    return (long long)*n;
}

double st_num(const Json& st, const char* key, double dflt) {
    const Json* v = entry(st, key);
    if (!v) return dflt;
    return number_of(*v, false).value_or(dflt);
}

QString st_text(const Json& st, const char* key, const QString& dflt) {
    const Json* v = entry(st, key);
    return v && v->is_string() ? zuvo::qs(v->get<std::string>()) : dflt;
}

QString display_text(const Json& v) {
    if (v.is_string()) return zuvo::qs(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.is_null()) return QStringLiteral("None");
    if (v.is_number_integer()) return QString::number(v.get<long long>());
    if (v.is_number()) return zuvo::qs(zuvo::py_float(v.get<double>()));
    return zuvo::qs(zuvo::json_dumps(v, zuvo::JsonStyle::CompactUtf8));
}

RadioList* sync_model_list(RadioList* models, const Json& st, Bus* bus,
                           const std::function<void(RadioList*)>& place) {
    const Options offered = st_pairs(st, "models");
    QStringList offered_keys;
    for (const auto& o : offered) offered_keys << o.first;
    const QString model_key = st_text(st, "model_key");
    if (offered_keys != models->keys()) {
        models->setParent(nullptr);
        models->deleteLater();
        models = new RadioList(offered, model_key);
        QObject::connect(models, &RadioList::changed, bus, &Bus::model_pick);
        place(models);
    }
    models->set_current(model_key);
    return models;
}

Options st_pairs(const Json& st, const char* key) {
    Options out;
    const Json* v = entry(st, key);
    if (!v || !v->is_array()) return out;
    for (const Json& item : *v)
        if (item.is_array() && item.size() == 2) out.emplace_back(display_text(item[0]), display_text(item[1]));
    return out;
}

Json st_map(const Json& st, const char* key) {
    const Json* v = entry(st, key);
    return v && v->is_object() ? *v : Json::object();
}

void guarded(Bus* bus, const char* where, const std::function<void()>& fn) {
    try {
        fn();
        return;
    } catch (...) {
        const QString text = zuvo::describe_exception(std::current_exception());
        zuvo::log_line(QStringLiteral("[LUMBREL]"), QLatin1String(where) + QStringLiteral(" failed: ") + text);
        if (bus) emit bus->toast(QStringLiteral("✗ ") + text);
    }
}

}  // namespace lumbrel
#include "lumbrel/moc_kit.cpp"
