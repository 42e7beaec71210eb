#pragma once
// A push button whose text wraps onto further lines at the width it is given; its height
// follows from its width. The text is painted left-aligned inside the style's padding.
#include <QPushButton>

namespace calvast {

class WrapButton : public QPushButton {
public:
    explicit WrapButton(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // The room the style keeps left and right of the text, measured at rest (not pressed, not focused).
    int side_padding() const;
    int text_height(int w) const;
};

}  // namespace calvast
