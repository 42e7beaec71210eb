#pragma once
// The home page's hero: backdrop with the avatar and a pulsing glow, greeting, title, chips
// on an arc, the listening-mode grid and the state orb.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPainter;

namespace skelda {

class ModeBar;
class Orb;

class HeroPanel : public QWidget {
    Q_OBJECT
public:
    // (text, left inset in px), top to bottom.
    static const std::vector<std::pair<QString, int>> CHIPS;

    HeroPanel();

    void set_orb_scale(double f);
    void set_state(const QString& s);
    void set_energy(double e);
    void set_mode(const QString& m);

    // Alpha of the glow's centre colour for a state, energy and phase.
    static int glow_alpha(const QString& state, double energy, double t);

    QString state = QStringLiteral("idle");
    double _energy = 0.0;
    double _t = 0.0;
    int _painted_alpha = -1;  // glow alpha of the last paint
    QImage _backdrop;         // the whole backdrop as last painted, for `_backdrop_alpha`
    int _backdrop_alpha = -1;
    double orb_scale = 1.0;
    QPixmap _girl;
    std::optional<QPixmap> _girl_scaled;
    int _girl_h = 0;
    QWidget* _text = nullptr;
    QLabel* _hello = nullptr;
    QLabel* _title = nullptr;
    QLabel* _sub = nullptr;
    ModeBar* modes = nullptr;
    Orb* orb = nullptr;

    void _tick();
    void _relayout_text();
    // Fill, glow at `alpha`, avatar and the side fades, over the whole panel.
    void paint_backdrop(QPainter& p, int alpha);

signals:
    void sig_mode(const QString& key);
    void sig_orb();
    void sig_chip(const QString& text);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace skelda
