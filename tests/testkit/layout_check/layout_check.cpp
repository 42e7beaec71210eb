#include "zuvo_test/layout_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QWidget>
#include <vector>

namespace zuvo::test {

namespace {

QString rect_text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString size_text(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

std::vector<QWidget*> shown_children(const QWidget* w) {
    std::vector<QWidget*> out;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (c && !c->isWindow() && c->isVisible()) out.push_back(c);
    }
    return out;
}

// A style sheet that draws nothing beyond a transparent background.
bool sheet_draws_nothing(const QWidget* w) {
    QString css = w->styleSheet();
    css.remove(QLatin1Char(' '));
    css.remove(QStringLiteral("background:transparent;"));
    css.remove(QStringLiteral("background-color:transparent;"));
    return !css.contains(QLatin1String("background")) && !css.contains(QLatin1String("border")) &&
           !css.contains(QLatin1String("image"));
}

// A plain container: a widget or frame without a frame, fill or look of its own.
bool paints_nothing(const QWidget* w) {
    const QMetaObject* mo = w->metaObject();
    bool plain = mo == &QWidget::staticMetaObject;
    if (mo == &QFrame::staticMetaObject || mo == &QStackedWidget::staticMetaObject)
        plain = static_cast<const QFrame*>(w)->frameShape() == QFrame::NoFrame;
    return plain && !w->autoFillBackground() && sheet_draws_nothing(w);
}

// A label that draws only its text or picture.
bool paints_nothing_but_ink(const QLabel* l) {
    return l->frameShape() == QFrame::NoFrame && !l->autoFillBackground() && sheet_draws_nothing(l);
}

// Where a label's text or picture lies inside it.
QRect label_ink(const QLabel* l) {
    QRect cr = l->contentsRect();
    const int m = l->margin();
    cr.adjust(m, m, -m, -m);
    if (l->wordWrap()) {
        const int h = l->heightForWidth(l->width());
        return QStyle::alignedRect(l->layoutDirection(), l->alignment(), QSize(cr.width(), std::min(h, cr.height())), cr);
    }
    const QMargins cm = l->contentsMargins();
    QSize need = l->sizeHint() - QSize(cm.left() + cm.right() + 2 * m, cm.top() + cm.bottom() + 2 * m);
    need = need.expandedTo(QSize(0, 0)).boundedTo(cr.size());
    return QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, cr);
}

// The parts of `w` that paint, in the coordinates of its parent.
void footprint(const QWidget* w, const QRect& clip, std::vector<QRect>& out) {
    const QRect own = w->geometry() & clip;
    if (own.isEmpty()) return;
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (paints_nothing_but_ink(l)) {
            const QRect ink = label_ink(l).translated(w->pos()) & clip;
            if (!ink.isEmpty()) out.push_back(ink);
            return;
        }
    }
    if (!paints_nothing(w)) {
        out.push_back(own);
        return;
    }
    const QRect inner = own.translated(-w->pos());
    std::vector<QRect> kids;
    for (QWidget* c : shown_children(w)) footprint(c, inner, kids);
    for (const QRect& r : kids) out.push_back(r.translated(w->pos()));
}

bool overlaps(const std::vector<QRect>& a, const std::vector<QRect>& b) {
    for (const QRect& x : a)
        for (const QRect& y : b)
            if (x.intersects(y)) return true;
    return false;
}

bool layout_holds(const QLayout* lay, const QWidget* w) {
    for (int i = 0; i < lay->count(); ++i) {
        QLayoutItem* it = lay->itemAt(i);
        if (it->widget() == w) return true;
        if (it->layout() && layout_holds(it->layout(), w)) return true;
    }
    return false;
}

// The smallest size a layout may give `w` and keep it whole (as Qt's own layouts reckon it).
QSize least_size(const QWidget* w) {
    const QSizePolicy sp = w->sizePolicy();
    const QSize min = w->minimumSize(), hint = w->minimumSizeHint(), full = w->sizeHint();
    auto axis = [](int set, QSizePolicy::Policy p, int low, int whole) {
        if (set > 0) return set;
        if (p == QSizePolicy::Ignored) return 0;
        return (p & QSizePolicy::ShrinkFlag) ? std::max(low, 0) : std::max(whole, 0);
    };
    int h = axis(min.height(), sp.verticalPolicy(), hint.height(), full.height());
    if (w->hasHeightForWidth() && min.height() <= 0 && sp.verticalPolicy() != QSizePolicy::Ignored)
        h = std::max(h, w->heightForWidth(w->width()));
    return {axis(min.width(), sp.horizontalPolicy(), hint.width(), full.width()), h};
}

bool styled_bar(const QScrollBar* bar) {
    const QString orient = bar->orientation() == Qt::Horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical");
    const QRegularExpression rule(QStringLiteral("QScrollBar(:%1|\\s*[{,])").arg(orient));
    for (const QWidget* w = bar; w; w = w->parentWidget())
        if (w->styleSheet().contains(rule)) return true;
    return qApp->styleSheet().contains(rule);
}

// The content of a scroll area may pass its view along an axis the area scrolls.
QAbstractScrollArea* area_of_view(const QWidget* w) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w ? area : nullptr;
}

void check(QWidget* p, QStringList& faults) {
    const std::vector<QWidget*> kids = shown_children(p);
    const QRect area = p->rect();
    QAbstractScrollArea* scroller = area_of_view(p);
    for (QWidget* c : kids) {
        QRect g = c->geometry();
        if (scroller) {
            if (scroller->horizontalScrollBar()->isVisible()) g.setLeft(area.left()), g.setWidth(area.width());
            if (scroller->verticalScrollBar()->isVisible()) g.setTop(area.top()), g.setHeight(area.height());
        }
        if (!area.contains(g))
            faults << QStringLiteral("cut: %1 at %2 outside its parent's %3")
                          .arg(widget_path(c), rect_text(c->geometry()), size_text(area.size()));
        if (p->layout() && layout_holds(p->layout(), c)) {
            const QSize least = least_size(c);
            if (c->width() < least.width() || c->height() < least.height())
                faults << QStringLiteral("squeezed: %1 is %2, needs %3")
                              .arg(widget_path(c), size_text(c->size()), size_text(least));
        }
        if (auto* bar = qobject_cast<QScrollBar*>(c); bar && !styled_bar(bar))
            faults << QStringLiteral("unstyled scroll bar: %1").arg(widget_path(bar));
    }
    std::vector<std::vector<QRect>> prints(kids.size());
    for (size_t i = 0; i < kids.size(); ++i) footprint(kids[i], area, prints[i]);
    for (size_t i = 0; i < kids.size(); ++i)
        for (size_t j = i + 1; j < kids.size(); ++j)
            if (overlaps(prints[i], prints[j]))
                faults << QStringLiteral("overlap: %1 at %2 and %3 at %4")
                              .arg(widget_path(kids[i]), rect_text(kids[i]->geometry()), widget_path(kids[j]),
                                   rect_text(kids[j]->geometry()));
    for (QWidget* c : kids) check(c, faults);
}

}  // namespace

QString widget_path(const QWidget* w) {
    QStringList parts;
    for (; w && !w->isWindow(); w = w->parentWidget()) {
        QString part = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty()) part += QLatin1Char('#') + w->objectName();
        QString text;
        if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
        else if (const auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
        else if (const auto* e = qobject_cast<const QLineEdit*>(w)) text = e->placeholderText();
        text = text.simplified();
        if (text.size() > 24) text = text.left(24) + QStringLiteral("…");
        if (!text.isEmpty()) part += QStringLiteral("(\"%1\")").arg(text);
        parts.prepend(part);
    }
    return parts.join(QStringLiteral(" > "));
}

QStringList layout_faults(QWidget* root) {
    QStringList faults;
    if (root) check(root, faults);
    return faults;
}

}  // namespace zuvo::test
