#pragma once
// A layout that places its items left to right and wraps them onto further rows when the
// next one would end past the right edge; its height follows from its width.
#include <QLayout>
#include <QList>

namespace calvast {

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget* parent = nullptr, int h = 8, int v = 8);
    ~FlowLayout() override;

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

    // Places the items in `rect` (only measures when `test`) and returns the height used.
    int _do(const QRect& rect, bool test) const;

    QList<QLayoutItem*> _items;
    int _h;
    int _v;
};

}  // namespace calvast
