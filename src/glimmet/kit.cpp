#include "glimmet/kit.h"

#include <QColor>
#include <QHBoxLayout>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>

#ifdef ZUVO_HAVE_SKELDA
#include "skelda/icons.h"
#include "skelda/segmented.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#endif

namespace glimmet {

const char* const GREEN = "#2BD66B";
const char* const AMBER = "#F5A524";
const char* const INK = "#050407";

namespace {

struct Bound {
    std::mutex mutex;
    std::unique_ptr<Kit> kit;
    bool from_kit = false;
};

Bound& bound() {
    static Bound b;
    return b;
}

}  // namespace

const QMap<QString, QString>& fallback_palette() {
    static const QMap<QString, QString> p = {
        {"bg", "#07060A"},   {"panel", "#0E0C11"}, {"panel2", "#131016"}, {"red", "#FF2E43"},
        {"text", "#F4F3F6"}, {"muted", "#9C99A4"}, {"dim", "#6C6975"},    {"green", "#2BD66B"},
    };
    return p;
}

QString fallback_F(double weight, double size) {
    const QString sz = (std::isfinite(size) && size == std::trunc(size)) ? QString::number(qint64(size))
                                                                         : QString::number(size, 'g', 15);
    const qint64 wt = std::isfinite(weight) ? qint64(std::trunc(weight)) : 0;
    return QStringLiteral("font-size:") + sz + QStringLiteral("px;font-weight:") + QString::number(wt) +
           QStringLiteral(";");
}

FallbackSegmented::FallbackSegmented(const SegOptions& options, const QString&) : QWidget(nullptr) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    for (const auto& [key, label] : options) {
        auto* b = new QPushButton(label);
        const QString k = key;
        connect(b, &QPushButton::clicked, this, [this, k] { emit changed(k); });
        _b.emplace_back(key, b);
        lay->addWidget(b);
    }
}

void FallbackSegmented::set_current(const QString& cur) {
    for (const auto& [key, b] : _b) b->setEnabled(key != cur);
}

Kit fallback_kit() {
    Kit k;
    k.T = [](const QString& key) { return fallback_palette().value(key); };
    k.F = fallback_F;
    k.pill = [](const QString& text, const QString&, const QString&, int h) {
        auto* b = new QPushButton(text);
        b->setFixedHeight(h);
        return b;
    };
    k.Segmented = [](const SegOptions& options, const QString& current) -> QWidget* {
        return new FallbackSegmented(options, current);
    };
    k.set_current = [](QWidget* seg, const QString& cur) {
        if (auto* s = qobject_cast<FallbackSegmented*>(seg)) s->set_current(cur);
    };
    k.svg_pixmap = [](const QString&, const QString&, int, double) { return QPixmap(); };
    k.svg_icon = [](const QString&, const QString&, int, double) { return QIcon(); };
    return k;
}

bool built_with_skelda() {
#ifdef ZUVO_HAVE_SKELDA
    return true;
#else
    return false;
#endif
}

Kit skelda_kit() {
#ifdef ZUVO_HAVE_SKELDA
    Kit k;
    k.T = [](const QString& key) { return skelda::T[key]; };
    k.F = [](double weight, double size) { return skelda::F(weight, size); };
    k.pill = [](const QString& text, const QString& icon, const QString& kind, int h) {
        return skelda::pill(text, icon, kind, h);
    };
    k.Segmented = [](const SegOptions& options, const QString& current) -> QWidget* {
        return new skelda::Segmented(options, current);
    };
    k.set_current = [](QWidget* seg, const QString& cur) {
        if (auto* s = qobject_cast<skelda::Segmented*>(seg)) s->set_current(cur);
    };
    k.svg_pixmap = [](const QString& name, const QString& color, int size, double stroke) {
        try {
            return skelda::svg_pixmap(name, color, size, stroke);
        } catch (const std::exception&) {
            return QPixmap();
        }
    };
    k.svg_icon = [](const QString& name, const QString& color, int size, double stroke) {
        try {
            return skelda::svg_icon(name, color, size, stroke);
        } catch (const std::exception&) {
            return QIcon();
        }
    };
    return k;
#else
    throw std::runtime_error("built without the widget kit");
#endif
}

bool bind_kit(const std::function<Kit()>& make) {
    std::unique_ptr<Kit> k;
    try {
        k = std::make_unique<Kit>(make());
        if (!k->complete()) k.reset();
    } catch (...) {
        k.reset();
    }
    const bool taken = bool(k);
    if (!k) k = std::make_unique<Kit>(fallback_kit());
    Bound& b = bound();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.kit = std::move(k);
    b.from_kit = taken;
    return taken;
}

const Kit& kit() {
    Bound& b = bound();
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        if (b.kit) return *b.kit;
    }
    bind_kit(skelda_kit);
    std::lock_guard<std::mutex> lock(b.mutex);
    return *b.kit;
}

bool HAS_SKELDA() {
    kit();
    Bound& b = bound();
    std::lock_guard<std::mutex> lock(b.mutex);
    return b.from_kit;
}

QFont _font(double px, int weight) {
    QFont f(QStringLiteral("Poppins"));
    const int size = std::isfinite(px) ? int(std::trunc(px)) : 1;
    f.setPixelSize(std::max(1, size));
    f.setWeight(weight);
    return f;
}

QColor T(const QString& key) { return QColor(kit().T(key)); }

void setup_module() {
    if (!qEnvironmentVariableIsSet("OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS"))
        qputenv("OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS", "0");
    kit();
}

}  // namespace glimmet
#include "glimmet/moc_kit.cpp"
