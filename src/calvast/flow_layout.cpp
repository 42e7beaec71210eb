#include "calvast/flow_layout.h"

#include <QWidget>

#include "skelda/flow_row.h"

namespace calvast {

FlowLayout::FlowLayout(QWidget* parent, int h, int v) : QLayout(parent), _h(h), _v(v) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

int FlowLayout::count() const { return _items.size(); }

QLayoutItem* FlowLayout::itemAt(int i) const { return i >= 0 && i < _items.size() ? _items[i] : nullptr; }

QLayoutItem* FlowLayout::takeAt(int i) { return i >= 0 && i < _items.size() ? _items.takeAt(i) : nullptr; }

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int w) const { return _do(QRect(0, 0, w, 0), true); }

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    _do(rect, false);
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

QSize FlowLayout::minimumSize() const {
    QSize s;
    for (const QLayoutItem* item : _items) s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::_do(const QRect& rect, bool test) const { return skelda::flow_place(_items, rect, _h, _v, test); }

}  // namespace calvast
#include "calvast/moc_flow_layout.cpp"
