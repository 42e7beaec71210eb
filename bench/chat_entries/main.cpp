// Chat entry benchmark: the heap one entry keeps, by kind, for a transcript shown in a window
// that carries the main window's kind of style sheet (a QWidget rule with colour and font
// family), the way the soak's turns and tool calls add them. Beside them the floors: a bare
// QLabel added to the same column (all that the style-sheet machinery keeps for any widget
// under a sheet) and a bare QLabel in a window with no style sheet at all.
//
// Figures are the growth of malloc's bytes in use over N entries, divided by N, after a warm-up.
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>

#include "fennick/chat_widget.h"

namespace {

long heap_bytes() { return long(mallinfo2().uordblks); }

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Heap kept per call of `add`, over `n` calls after 20 for warming up.
double kib_per(const std::function<void(int)>& add, int n) {
    for (int i = 0; i < 20; ++i) add(i), settle();
    const long before = heap_bytes();
    for (int i = 0; i < n; ++i) add(i), settle();
    return double(heap_bytes() - before) / 1024.0 / n;
}

const char* const WINDOW_SHEET =
    "QMainWindow{background:#0B090E;}QWidget{color:#EDEBF0;font-family:'Poppins','Segoe UI Variable',"
    "'Segoe UI',Arial;}QLabel{background:transparent;}";

struct Styled {
    QWidget window;
    fennick::ChatWidget* chat = new fennick::ChatWidget;
    Styled() {
        window.setStyleSheet(QLatin1String(WINDOW_SHEET));
        (new QVBoxLayout(&window))->addWidget(chat);
        window.resize(1000, 700);
        window.show();
        settle();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int n = 300;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--entries") && i + 1 < argc) n = std::max(10, std::atoi(argv[++i]));
        else {
            std::printf("usage: bench_chat_entries [--entries N] (300)\n");
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    QApplication app(argc, argv);
    std::printf("chat entries: heap kept per entry over %d entries, window styled as the main window\n", n);
    std::printf("(the newest %d entries are widgets, older ones kept as texts: run with --entries 3000 for the\n"
                " figure of a long session)\n\n",
                fennick::ChatWidget::BUILT_MAX);

    double user, ovix, line, turn;
    {
        Styled s;
        user = kib_per([&](int i) { s.chat->finalize_user(QStringLiteral("aaj ka time kya hai %1").arg(i)); }, n);
    }
    {
        Styled s;
        ovix = kib_per([&](int i) { s.chat->finalize_ovix(QStringLiteral("Abhi shaam ke saat baj kar %1 minute").arg(i)); }, n);
    }
    {
        Styled s;
        line = kib_per([&](int i) { s.chat->add_sys(QStringLiteral("✓ get_datetime: 2026-12-17 19:%1").arg(i)); }, n);
    }
    {
        // A soak turn: both live bubbles grow fragment by fragment, then turn final.
        Styled s;
        turn = kib_per([&](int i) {
            QString u, a;
            for (int k = 0; k < 2; ++k) s.chat->update_live_user(u += QStringLiteral("aaj ka "));
            for (int k = 0; k < 6; ++k) s.chat->update_live_ovix(a += QStringLiteral("time ho raha "));
            s.chat->finalize_ovix(a.trimmed() + QString::number(i));
            s.chat->finalize_user(u.trimmed());
            s.chat->update_live_ovix(QString());
            s.chat->update_live_user(QString());
        }, n);
    }
    double styled_label, bare_label;
    {
        Styled s;
        QLayout* column = s.chat->findChild<QWidget*>(QStringLiteral("chat_column"))->layout();
        styled_label = kib_per([&](int i) { column->addWidget(new QLabel(QString::number(i))); }, n);
    }
    {
        QWidget window;
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* column = new QWidget;
        auto* lay = new QVBoxLayout(column);
        lay->setAlignment(Qt::AlignTop);
        scroll->setWidget(column);
        (new QVBoxLayout(&window))->addWidget(scroll);
        window.resize(1000, 700);
        window.show();
        settle();
        bare_label = kib_per([&](int i) { lay->addWidget(new QLabel(QString::number(i))); }, n);
    }
    std::printf("user bubble      : %6.2f KiB (row widget and label)\n", user);
    std::printf("assistant row    : %6.2f KiB (row widget, avatar, name and text label)\n", ovix);
    std::printf("system line      : %6.2f KiB (one label)\n", line);
    std::printf("live turn        : %6.2f KiB (a user bubble and an assistant row grown live)\n", turn);
    std::printf("floor, styled    : %6.2f KiB a bare QLabel in the same column\n", styled_label);
    std::printf("floor, no sheet  : %6.2f KiB a bare QLabel with no style sheet anywhere\n", bare_label);
    return 0;
}
