#include "skelda/flow_row.h"

#include <QWidget>
#include <algorithm>

namespace skelda {

FlowRow::FlowRow(int h_spacing, int v_spacing) : h_(h_spacing), v_(v_spacing) { setContentsMargins(0, 0, 0, 0); }

FlowRow::~FlowRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowRow::addItem(QLayoutItem* item) { items_.append(item); }

int FlowRow::count() const { return items_.size(); }

QLayoutItem* FlowRow::itemAt(int i) const { return i >= 0 && i < items_.size() ? items_[i] : nullptr; }

QLayoutItem* FlowRow::takeAt(int i) { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }

Qt::Orientations FlowRow::expandingDirections() const { return {}; }

bool FlowRow::hasHeightForWidth() const { return true; }

int FlowRow::heightForWidth(int w) const {
    const QMargins m = contentsMargins();
    return flow_place(items_, QRect(0, 0, w, 0).marginsRemoved(m), h_, v_, true) + m.top() + m.bottom();
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    flow_place(items_, rect.marginsRemoved(contentsMargins()), h_, v_, false);
}

// All on one line.
QSize FlowRow::sizeHint() const {
    int w = 0, h = 0, n = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        w += s.width() + (n++ ? h_ : 0);
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

// One item a line.
QSize FlowRow::minimumSize() const {
    QSize s(0, 0);
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) s = s.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int flow_place(const QList<QLayoutItem*>& items, const QRect& rect, int h_spacing, int v_spacing, bool test) {
    int x = rect.x(), y = rect.y(), line = 0;
    for (QLayoutItem* item : items) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        if (line > 0 && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += line + v_spacing;
            line = 0;
        }
        if (!test) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + h_spacing;
        line = std::max(line, size.height());
    }
    return y + line - rect.y();
}

}  // namespace skelda
