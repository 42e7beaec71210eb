#pragma once
// A check box whose text wraps onto more lines when its width runs short, the indicator beside
// the first line. The text stays the box's own (text(), the accessible name); a click anywhere
// on the box, text included, toggles it.
#include <QCheckBox>
#include <QString>

namespace skelda {

class WrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrapCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Where the text is laid out at the current size, and the rectangle its wrapped lines take.
    QRect text_rect() const;
    QRect text_bounds() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

private:
    int text_x() const;        // left edge of the text: indicator and spacing
    int single_height() const; // the height of a one-line box
    QRect wrapped(int text_width) const;
};

}  // namespace skelda
