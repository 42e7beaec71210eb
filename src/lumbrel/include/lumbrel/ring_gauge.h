#pragma once
// The monitor's painted percentage ring, and the font and load-colour helpers its painted
// widgets share.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>

#include "lumbrel/kept_beneath.h"

class QVariantAnimation;

namespace lumbrel {

// "Poppins" at `px` pixels; a new font on every call.
QFont pfont(int px, int weight = QFont::DemiBold);
// Green below 60, amber below 85, red from 85 up.
QColor load_color(double v);

class RingGauge : public QWidget {
    Q_OBJECT
public:
    RingGauge(const QString& title, const QString& icon);

    // `color` (a colour text) overrides the load colour when not empty.
    void set_value(double v, const QString& main, const QString& sub,
                   const QString& color = QString());

    double value() const { return v_; }
    double shown() const { return shown_; }
    const QString& main_text() const { return main_; }
    const QString& sub_text() const { return sub_; }
    QColor color() const { return color_; }
    QVariantAnimation* animation() const { return anim_; }
    int paints() const { return paints_; }  // paint events so far (diagnostics)
    const KeptBeneath& beneath() const { return beneath_; }

    // Geometry of the ring for a widget of this size.
    struct Ring {
        int side;
        double stroke;
        int centre_px;
    };
    static Ring ring_for(int w, int h);
    // The arc's span for a shown value (1/16 degree, negative: clockwise).
    static int sweep_for(double shown);
    // What a frame that moves only the arc repaints: at most the ring and its glow, of which the
    // quarters where the arc's end moves from sweep `from` to `to`.
    static QRect ring_area(int w, int h);
    static QRect arc_change(int w, int h, int from, int to);
    // The pixels the centre text covers (logical, one pixel around them), or empty when they
    // are not known to lie inside the ring's hole, where the arc never reaches.
    QRect centre_ink() const { return ink_; }
    int text_paints() const { return text_paints_; }  // centre texts laid out and drawn (diagnostics)

protected:
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void on_anim(const QVariant& v);
    void find_ink(const QRectF& arc, const Ring& r);

    QString title_;
    QString icon_;
    double v_ = 0.0;
    double shown_ = 0.0;
    QString main_ = QStringLiteral("\u2014");
    QString sub_;
    QColor color_;
    QVariantAnimation* anim_ = nullptr;
    bool unpainted_ = false;  // texts or colour changed since the last paint
    int paints_ = 0;
    KeptBeneath beneath_{this};
    // The track, painted once per size and pixel ratio; fonts made once.
    QImage track_;
    QFont title_font_ = pfont(13);
    QFont sub_font_ = pfont(12, QFont::Normal);
    QFont centre_font_;
    // Where the centre text's pixels lie, for the text, size and pixel ratio it was found for.
    QRect ink_;
    QString ink_text_;
    QSize ink_size_;
    int ink_px_ = 0;
    qreal ink_dpr_ = 0;
    // Those pixels as painted last over the picture kept beneath, and which picture that was.
    QImage ink_px_img_;
    int ink_taken_ = -1;
    int text_paints_ = 0;
};

}  // namespace lumbrel
