#pragma once
// A row of items that wraps onto further lines where the next item would pass its right edge;
// its height follows from its width. Items keep their own size hints.
#include <QLayout>
#include <QList>

namespace skelda {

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
    // Places the items in `rect` (only measures when `test`) and returns the height used.
    int place(const QRect& rect, bool test) const;

    QList<QLayoutItem*> items_;
    int h_, v_;
};

}  // namespace skelda
