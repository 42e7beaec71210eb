// slimrail run by itself: the mini bar alone, its two signals printed on the console.
#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <cstdio>

#include "slimrail/mini_bar.h"

namespace {
void print_line(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(QStringLiteral("#060a16")));
    app.setPalette(pal);
    slimrail::MiniBarWindow bar;
    QObject::connect(&bar, &slimrail::MiniBarWindow::sig_open_full, [] { print_line(QStringLiteral("Open KESMAR!")); });
    QObject::connect(&bar, &slimrail::MiniBarWindow::sig_mic_toggled, [](bool on) {
        print_line(QStringLiteral("Mic: ") + (on ? QStringLiteral("ON") : QStringLiteral("MUTED")));
    });
    bar.show();
    return app.exec();
}
