#include "bobbinet/kit.h"

#include <QPushButton>
#include <cmath>
#include <memory>

#include "zuvo/text.h"

#ifdef ZUVO_HAVE_SKELDA
#include "skelda/style.h"
#include "skelda/theme.h"
#endif

namespace bobbinet {

namespace {

std::unique_ptr<Kit>& bound() {
    static std::unique_ptr<Kit> k;
    return k;
}

// A number as Python writes it: 13 as "13", 12.5 as "12.5".
QString number_text(double v) {
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return zuvo::qs(zuvo::py_float(v));
}

}  // namespace

Kit substitute_kit() {
    Kit k;
    k.T = [](const QString& name) {
        if (name == QLatin1String("green")) return QStringLiteral("#2BD66B");
        if (name == QLatin1String("muted")) return QStringLiteral("#9C99A4");
        return QString();
    };
    k.F = [](double weight, double size) {
        return QStringLiteral("font-size:") + number_text(size) + QStringLiteral("px;font-weight:") +
               QString::number(qint64(std::trunc(weight))) + QStringLiteral(";");
    };
    k.pill = [](const QString& text, const QString&, const QString&, int h) {
        auto* b = new QPushButton(text);
        b->setFixedHeight(h);
        return b;
    };
    k.css3d = [](const QString& sel, const QString&, int r, const QString& font, const QString& color,
                 const QString& extra) {
        QString css = sel + QStringLiteral("{border-radius:%1px;").arg(r);
        if (!color.isEmpty()) css += QStringLiteral("color:") + color + QStringLiteral(";");
        return css + font + extra + QStringLiteral("}");
    };
    return k;
}

Kit widget_kit() {
#ifdef ZUVO_HAVE_SKELDA
    try {
        Kit k;
        k.T = [](const QString& name) { return skelda::T.contains(name) ? skelda::T[name] : QString(); };
        k.F = [](double weight, double size) { return skelda::F(weight, size); };
        k.pill = [](const QString& text, const QString& icon, const QString& kind, int h) {
            return skelda::pill(text, icon, kind, h);
        };
        k.css3d = [](const QString& sel, const QString& kind, int r, const QString& font, const QString& color,
                     const QString& extra) { return skelda::css3d(sel, kind, r, font, color, extra); };
        k.ASSETS = skelda::ASSETS;
        k.from_kit = true;
        return k;
    } catch (...) {
        // the kit could not be bound: the plain substitute below stands in
    }
#endif
    return substitute_kit();
}

const Kit& kit() {
    std::unique_ptr<Kit>& k = bound();
    if (!k) k = std::make_unique<Kit>(widget_kit());
    return *k;
}

void _bind_kit(Kit k) { bound() = std::make_unique<Kit>(std::move(k)); }

}  // namespace bobbinet
