// The baseline of the start-up benchmark: a plain Qt widgets program with a main window of the
// ZUVO window's size. It links Qt alone, nothing of the project.
//
// "--home-rates": the same window with three opaque children where ZUVO's home page animates
// at rest (the hero panel, its state orb, the status bar's waveform, at their places and sizes
// in a 1440 x 880 window), each repainted at its animation's interval (90, 40 and 90 ms) by one
// copy of a picture made once: the least any painting at those rates can cost here.
//
// "--home-rates-orb": the same, with the state orb drawn whole each frame in the plainest way (90
// lines, 9 arcs, one gradient-filled circle, 15 rounded rectangles and one text, nothing kept
// between frames) in the state the home page rests in, over a fill of what lies beneath: the
// floor of the orb's own looks at its rate.
//
// "--rest N" (rest.h): after the quiet period the same out-of-sight phases as ZUVO, N seconds
// each: wholly covered, minimised, and hidden with a floating orb's see-through window in its
// place (126 x 126, the default orb), whose arcs' square (86 x 86) is repainted every 33 ms by
// one copy: the floor of the orb's rate.
//
// "--orb-drawn" (with "--rest N"): the hidden phase alone, its see-through window (same size,
// place and flags) drawing the floating orb in the state it rests in ("idle": dimmed, turning at
// 0.4, the logo in the centre) in the plainest way every 33 ms over the same square: the halo,
// the disc with its rim, a logo picture of the same size made once and the six arcs, nothing else
// kept between frames: the floor of the orb's looks at its rate.
#include <QApplication>
#include <QFont>
#include <QPen>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QMainWindow>
#include <QTimer>

#include "measure.h"
#include "zuvo_bench/copier.h"
#include "rest.h"

namespace {

using zuvo_bench::Copier;

// The state orb at rest ("idle": dimmed, turning at 0.35), drawn whole every 40 ms.
class DrawnOrb : public QWidget {
public:
    DrawnOrb(QWidget* parent, const QRect& geometry, QColor under) : QWidget(parent), under_(under) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(geometry);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            t_ += 0.04;
            update();
        });
        timer_.start(40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), under_);
        p.setRenderHint(QPainter::Antialiasing);
        const double W = width(), H = height(), s = std::min(W, H), cx = W / 2, cy = H / 2, R = s / 2 - 4;
        const QColor base(255, 46, 67);
        const double t = t_ * 0.35;
        p.save();
        p.translate(cx, cy);
        p.rotate(10 * t);
        for (int i = 0; i < 90; ++i) {
            QColor c = base;
            c.setAlphaF(0.5 * (0.25 + 0.55 * (i % 18) / 18.0));
            p.setPen(QPen(c, 1.6));
            p.drawLine(QPointF(R, 0), QPointF(R - (i % 6 == 0 ? 5 : 3), 0));
            p.rotate(4);
        }
        p.restore();
        const double r = 0.8 * R;
        const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
        const std::pair<double, int> passes[] = {{0.075 * s, 20}, {0.05 * s, 45}, {0.028 * s, 127}};
        const std::pair<double, double> arcs[] = {{20, 140}, {190, 95}, {310, 40}};
        for (const auto& [pw, alpha] : passes) {
            QColor c = base;
            c.setAlpha(alpha);
            QPen pen(c, pw);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            for (int a = 0; a < 3; ++a) {
                const double d = a == 1 ? -1 : 1;
                p.drawArc(box, int((arcs[a].first + 40 * t * d) * 16), int(arcs[a].second * 16));
            }
        }
        const double rc = 0.64 * R;
        QRadialGradient core(QPointF(cx, cy), rc);
        core.setColorAt(0, QColor(60, 10, 22, 175));
        core.setColorAt(1, QColor(18, 5, 10, 150));
        QColor rim = base;
        rim.setAlpha(60);
        p.setPen(QPen(rim, 1.4));
        p.setBrush(QBrush(core));
        p.drawEllipse(QPointF(cx, cy), rc, rc);
        QColor bar = base;
        bar.setAlpha(120);
        p.setPen(Qt::NoPen);
        p.setBrush(bar);
        const int n = 15;
        const double bw = 0.018 * s, g = 0.016 * s, x0 = cx - (n * bw + (n - 1) * g) / 2;
        for (int i = 0; i < n; ++i) {
            const double env = std::sin(M_PI * (i + 0.5) / n);
            double h = (0.12 + env * 0.12 * (0.55 + 0.45 * std::sin(6 * t_ + 0.9 * i))) * rc * 1.2;
            h = std::max(h, 0.02 * s);
            p.drawRoundedRect(QRectF(x0 + i * (bw + g), cy - 0.18 * rc - h / 2, bw, h), bw / 2, bw / 2);
        }
        QFont f(QStringLiteral("Poppins"));
        f.setPointSize(std::max(9, int(s * 0.062)));
        f.setWeight(QFont::DemiBold);
        p.setPen(QColor(0xC9, 0xC6, 0xCF));
        p.setFont(f);
        p.drawText(QRectF(cx - rc, cy + 0.3 * rc, 2 * rc, 0.35 * rc), Qt::AlignCenter, QStringLiteral("Standby"));
    }

private:
    QColor under_;
    QTimer timer_;
    double t_ = 0;
};

// The floating orb at rest (126 x 126, core 96, "idle"), drawn whole inside the repainted square.
class DrawnFloatingOrb : public QWidget {
public:
    explicit DrawnFloatingOrb(const QRect& geometry)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        setGeometry(geometry);
        // The logo: a see-through picture of its size (core x 0.46 high, square), made once.
        logo_ = QImage(int(CORE * 0.46), int(CORE * 0.46), QImage::Format_ARGB32_Premultiplied);
        logo_.fill(Qt::transparent);
        QPainter l(&logo_);
        l.setRenderHint(QPainter::Antialiasing);
        l.setPen(Qt::NoPen);
        l.setBrush(QColor(255, 46, 67, 230));
        l.drawEllipse(QRectF(logo_.rect()).adjusted(2, 2, -2, -2));
        l.end();
        const double c = width() / 2.0, r = CORE / 2.0, m = CORE * 0.065 / 2 + 2;
        const QRect square =
            QRectF(c - 0.78 * r - m, c - 0.78 * r - m, 1.56 * r + 2 * m, 1.56 * r + 2 * m).toAlignedRect();
        QObject::connect(&timer_, &QTimer::timeout, this, [this, square] {
            t_ += 0.033;
            update(square);
        });
        timer_.start(33);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QColor col(255, 46, 67);
        auto with_alpha = [&col](int a) { return QColor(col.red(), col.green(), col.blue(), a); };
        const double w = width(), c = w / 2.0, r = CORE / 2.0;
        QRadialGradient halo(QPointF(c, c), w / 2);
        halo.setColorAt(0.0, with_alpha(0));
        halo.setColorAt(r / (w / 2) * 0.96, with_alpha(45));
        halo.setColorAt(1.0, with_alpha(0));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(QPointF(c, c), w / 2, w / 2);
        QRadialGradient disc(QPointF(c, c - 0.2 * r), r);
        disc.setColorAt(0.0, QColor(58, 10, 22, 245));
        disc.setColorAt(1.0, QColor(14, 5, 9, 245));
        QPen rim(with_alpha(170));
        rim.setWidthF(std::max(1.2, CORE * 0.016));
        p.setPen(rim);
        p.setBrush(disc);
        p.drawEllipse(QPointF(c, c), 0.9 * r, 0.9 * r);
        p.drawImage(QPoint(int(c - logo_.width() / 2.0), int(c - logo_.height() / 2.0)), logo_);
        const QRectF box(c - 0.78 * r, c - 0.78 * r, 1.56 * r, 1.56 * r);
        const double widths[2] = {CORE * 0.065, CORE * 0.034};
        const int alphas[2] = {45 / 2, 255 / 2};
        const double starts[3] = {20, 170, 290};
        const int spans[3] = {120, 80, 40}, dirs[3] = {1, -1, 1};
        for (int pass = 0; pass < 2; ++pass) {
            QPen pen(with_alpha(alphas[pass]));
            pen.setWidthF(widths[pass]);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            for (int i = 0; i < 3; ++i) p.drawArc(box, int((starts[i] + t_ * 55 * 0.4 * dirs[i]) * 16), spans[i] * 16);
        }
    }

private:
    static constexpr int CORE = 96;
    QImage logo_;
    QTimer timer_;
    double t_ = 0;
};

std::vector<startup_bench::RestPhase> bare_rest_phases(QWidget* w, bool orb_drawn) {
    auto cover = std::make_shared<QPointer<QWidget>>();
    auto orb = std::make_shared<QPointer<QWidget>>();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1920, 1080);
    // The drawn orb's floor needs the hidden phase alone: the other two draw no orb.
    if (orb_drawn)
        return {{"orb",
                 [w, orb, screen] {
                     w->hide();
                     *orb =
                         new DrawnFloatingOrb(QRect(screen.right() - 126 - 28, screen.bottom() - 126 - 28, 126, 126));
                     (*orb)->show();
                 },
                 [w] { return w->isHidden(); },
                 [w, orb] {
                     if (*orb) (*orb)->close();
                     w->show();
                 }}};
    return {
        {"covered",
         [cover, screen] {
             *cover = startup_bench::make_cover(screen);
             (*cover)->show();
             (*cover)->raise();
         },
         {},
         [cover] {
             if (*cover) (*cover)->close();
         }},
        {"minimised", [w] { w->showMinimized(); }, [w] { return w->isMinimized(); }, [w] { w->showNormal(); }},
        {"orb",
         [w, orb, screen] {
             w->hide();
             auto* o = new Copier(nullptr, QRect(screen.right() - 126 - 28, screen.bottom() - 126 - 28, 126, 126),
                                  QColor(40, 8, 14, 200), 33, QRect(20, 20, 86, 86));
             o->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
             o->setAttribute(Qt::WA_TranslucentBackground);
             o->setAttribute(Qt::WA_ShowWithoutActivating);
             o->setAttribute(Qt::WA_DeleteOnClose);
             o->show();
             *orb = o;
         },
         [w] { return w->isHidden(); },
         [w, orb] {
             if (*orb) (*orb)->close();
             w->show();
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    const startup_bench::ChildArgs args = startup_bench::child_args(argc, argv);
    startup_bench::print_main_entry(args);
    bool home_rates = false, orb_drawn = false, floating_drawn = false;
    // "--share-gl": the attribute the web engine needs before the application object, which makes
    // the application create a shared OpenGL context at once. "--raster": raster windows
    // (Qt::AA_ForceRasterWidgets), so that no window loads the GL stack.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--share-gl") QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (QByteArray(argv[i]) == "--raster") QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        if (QByteArray(argv[i]) == "--home-rates") home_rates = true;
        if (QByteArray(argv[i]) == "--home-rates-orb") home_rates = orb_drawn = true;
        if (QByteArray(argv[i]) == "--orb-drawn") floating_drawn = true;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1440, 880);
    if (home_rates) {
        auto* central = new QWidget;
        window.setCentralWidget(central);
        auto* hero = new Copier(central, QRect(301, 57, 708, 624), QColor(20, 8, 12), 90);
        const QRect orb(857 - 301, 75 - 57, 142, 142);
        if (orb_drawn) {
            new DrawnOrb(hero, orb, QColor(20, 8, 12));
        } else {
            new Copier(hero, orb, QColor(60, 10, 22), 40);
        }
        new Copier(central, QRect(23, 837, 46, 28), QColor(9, 8, 12), 90);
    }
    auto* measure = new startup_bench::StartMeasure(&window, args);
    if (args.rest_s > 0)
        measure->after_figures = [&window, args, floating_drawn](std::function<void()> end) {
            (new startup_bench::RestRun(&window, bare_rest_phases(&window, floating_drawn), args.rest_s, args.x_pid,
                                        end))
                ->start();
        };
    window.show();
    return app.exec();
}
