// The baseline of the start-up benchmark: a plain Qt widgets program with a main window of the
// ZUVO window's size. It links Qt alone, nothing of the project.
//
// "--home-rates": the same window with three opaque children where ZUVO's home page animates
// at rest (the hero panel, its state orb, the status bar's waveform, at their places and sizes
// in a 1440 x 880 window), each repainted at its animation's interval (90, 40 and 90 ms) by one
// copy of a picture made once: the least any painting at those rates can cost here.
//
// "--rest N" (rest.h): after the quiet period the same out-of-sight phases as ZUVO, N seconds
// each: wholly covered, minimised, and hidden with a floating orb's see-through window in its
// place (126 x 126, the default orb), whose arcs' square (86 x 86) is repainted every 33 ms by
// one copy: the floor of the orb's rate.
#include <QApplication>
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

std::vector<startup_bench::RestPhase> bare_rest_phases(QWidget* w) {
    auto cover = std::make_shared<QPointer<QWidget>>();
    auto orb = std::make_shared<QPointer<QWidget>>();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1920, 1080);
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
    bool home_rates = false;
    // "--share-gl": the attribute the web engine needs before the application object, which makes
    // the application create a shared OpenGL context at once.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--share-gl") QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (QByteArray(argv[i]) == "--home-rates") home_rates = true;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1440, 880);
    if (home_rates) {
        auto* central = new QWidget;
        window.setCentralWidget(central);
        auto* hero = new Copier(central, QRect(301, 57, 708, 624), QColor(20, 8, 12), 90);
        new Copier(hero, QRect(857 - 301, 75 - 57, 142, 142), QColor(60, 10, 22), 40);
        new Copier(central, QRect(23, 837, 46, 28), QColor(9, 8, 12), 90);
    }
    auto* measure = new startup_bench::StartMeasure(&window, args);
    if (args.rest_s > 0)
        measure->after_figures = [&window, args](std::function<void()> end) {
            (new startup_bench::RestRun(&window, bare_rest_phases(&window), args.rest_s, args.x_pid, end))->start();
        };
    window.show();
    return app.exec();
}
