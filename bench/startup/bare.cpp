// The baseline of the start-up benchmark: a plain Qt widgets program with a main window of the
// ZUVO window's size. It links Qt alone, nothing of the project.
//
// "--home-rates": the same window with three opaque children where ZUVO's home page animates
// at rest (the hero panel, its state orb, the status bar's waveform, at their places and sizes
// in a 1440 x 880 window), each repainted at its animation's interval (90, 40 and 90 ms) by one
// copy of a picture made once: the least any painting at those rates can cost here.
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "measure.h"

namespace {

class Copier : public QWidget {
public:
    Copier(QWidget* parent, const QRect& geometry, QColor colour, int interval_ms) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(geometry);
        picture_ = QImage(geometry.size(), QImage::Format_RGB32);
        picture_.fill(colour);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { update(); });
        timer_.start(interval_ms);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.drawImage(e->rect(), picture_, e->rect());
    }

private:
    QImage picture_;
    QTimer timer_;
};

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
    new startup_bench::StartMeasure(&window, args);
    window.show();
    return app.exec();
}
