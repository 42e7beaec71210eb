#pragma once
// The frame every page derives from: header, scrolling body and the painted avatar backdrop.
#include <QHBoxLayout>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

namespace skelda {

class PageBase : public QWidget {
    Q_OBJECT
public:
    explicit PageBase(const QString& title, const QString& subtitle = QString(), const QString& icon = QStringLiteral("home"));

    // Runs every time the page is shown; subclasses refresh themselves here.
    virtual void on_show() {}

    // Width share and bounds of the avatar column; subclasses may set their own in their constructor.
    double GIRL_FRAC = 0.26;
    int GIRL_MIN = 210;
    int GIRL_MAX = 340;

    QString _girl;  // the avatar's file; empty: none
    std::optional<QPixmap> _gscaled;
    int _gh = 0;
    int _gw = 300;
    int _scale_count = 0;  // how often the avatar was scaled (diagnostics)

    QHBoxLayout* header_right = nullptr;
    QScrollArea* scroll = nullptr;
    QVBoxLayout* body = nullptr;

    // The avatar's left edge for a column width and scaled image width.
    static int avatar_x(int gw, int scaled_width);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    QVBoxLayout* root_ = nullptr;
};

}  // namespace skelda
