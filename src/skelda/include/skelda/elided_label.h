#pragma once
// A one-line label whose text, where it is wider than the label, is shown shortened with "…"
// (in the middle by default); text() keeps the whole text. Its width is what its row leaves
// it, so a long text never widens the row.
#include <QLabel>

namespace skelda {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text = QString(), Qt::TextElideMode mode = Qt::ElideMiddle);

    // The text as painted at the present width.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Qt::TextElideMode mode_;
};

}  // namespace skelda
