// The baseline of the start-up benchmark: a plain Qt widgets program with a main window of the
// ZUVO window's size. It links Qt alone, nothing of the project.
#include <QApplication>
#include <QMainWindow>

#include "measure.h"

int main(int argc, char** argv) {
    const startup_bench::ChildArgs args = startup_bench::child_args(argc, argv);
    // "--share-gl": the attribute the web engine needs before the application object, which makes
    // the application create a shared OpenGL context at once.
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--share-gl") QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1440, 880);
    new startup_bench::StartMeasure(&window, args);
    window.show();
    return app.exec();
}
