#pragma once
// The painted preview card: the frame cover-fitted into a rounded 16:9 card with shaded edges,
// a reconnect veil, placeholders by state, and the heads-up display (state and rate chips,
// frame-sent brackets and pill, toast) on top. Passive: setters store and repaint.
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <utility>
#include <vector>

namespace glimmet {

struct StateRow {
    QString name, label, color;
};

class CameraView : public QWidget {
    Q_OBJECT
public:
    // State name → chip label and colour, in order.
    static const std::vector<StateRow>& STATES();
    static const StateRow& state_row(const QString& name);  // unknown names take "off"

    CameraView();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return int(w * 9.0 / 16.0); }
    QSize sizeHint() const override { return QSize(480, 270); }

    void set_image(const QImage& img);
    void set_state(const QString& state, const QString& msg = QString());
    void set_stats(double fps, std::pair<int, int> res);
    void toast(const QString& text, int ms = 2200);
    void pulse();

    // Cover fit: the part of a frame of `frame` size drawn into `r`.
    static QRectF cover_source(QSizeF frame, QRectF r);
    // Placeholder texts by state.
    static std::pair<QString, QString> placeholder_texts(const QString& state, const QString& msg);
    // Heads-up display figures.
    static QString rate_text(double fps, std::pair<int, int> res);
    static int bracket_alpha(double flash) { return int(95 + 160 * flash); }
    static double bracket_width(double flash) { return 2.6 + 1.2 * flash; }
    static int confirm_alpha(double flash);

    QImage _img;
    QString _state = QStringLiteral("off");
    QString _msg;
    double _fps = 0.0;
    std::pair<int, int> _res{0, 0};
    double _flash = 0.0;
    QString _toast;
    QTimer* _ft = nullptr;
    QTimer* _toast_t = nullptr;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _tick_flash();
    void _clear_toast();
    void _placeholder(QPainter& p, const QRectF& r);
    void _center_text(QPainter& p, const QRectF& r, const QString& title, const QString& sub, double dy = -6);
    void _hud(QPainter& p, const QRectF& r, bool showing);
    void _chip(QPainter& p, double x, double y, const QString& text, const QString& dot = QString(),
               bool align_right = false);
    void _chip_center(QPainter& p, const QRectF& r, const QString& text, int alpha);
};

}  // namespace glimmet
