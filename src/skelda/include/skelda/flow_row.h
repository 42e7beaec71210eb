#pragma once
// A row of items that wraps onto further lines where the next item would pass its right edge;
// its height follows from its width. Items keep their own size hints.
#include <QLayout>
#include <QList>

namespace skelda {

// Places the non-empty `items` at their size hints left to right in `rect`, starting a new line
// where the next would pass its right edge (only measures when `test`); returns the height used.
int flow_place(const QList<QLayoutItem*>& items, const QRect& rect, int h_spacing, int v_spacing, bool test);

class FlowRow : public QLayout {
public:
    explicit FlowRow(int h_spacing = 6, int v_spacing = 6);
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    QList<QLayoutItem*> items_;
    int h_, v_;
};

}  // namespace skelda
