// The life memory at its largest. A year of daily use through the live session's road (one
// note per tool call, both sides of every turn), the user's own notes and facts beside them;
// then the file's size, this process's RSS, and the cost of a save (the whole file written, as
// every add does) and of a load, next to the floor: the same bytes written atomically.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

#include "trevix/memory.h"
#include "trevix/module.h"
#include "trevix_api.h"
#include "zuvo/files.h"
#include "zuvo/store_lock.h"
#include "zuvo_bench/proc.h"

using trevix::KESMARMemory;

namespace {

QString result_text(long i, bool devanagari) {
    // A tool's answer cut to 200 characters, as the live session stores it.
    const QString base = devanagari ? QString::fromUtf8("फ़ाइल बन गई और सेव हो गई ") : QStringLiteral("Excel file ban gayi: report_");
    QString t;
    while (t.size() < 200) t += base + QString::number(i) + QLatin1Char(' ');
    return t.left(200);
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

struct Figures {
    double mb = 0;
    long notes = 0;
    zuvo_bench::Series save, load, floor, form, reread;
};

Figures run(long tool_notes, int runs, bool devanagari) {
    Figures f;
    QFile::remove(trevix::MEM_FILE());
    KESMARMemory::_reset();
    KESMARMemory::load();
    for (int i = 0; i < 500; ++i)
        KESMARMemory::add_conversation(i % 2 ? QStringLiteral("ZUVO") : QStringLiteral("user"),
                                       result_text(i, devanagari) + result_text(i + 1, devanagari),
                                       QString(), KESMARMemory::Write::soon);
    for (int i = 0; i < 300; ++i) {
        KESMARMemory::add_note(QStringLiteral("note %1").arg(i), result_text(i, devanagari), {QStringLiteral("ghar")},
                               KESMARMemory::Write::soon);
        KESMARMemory::add_fact(QStringLiteral("fact %1: ").arg(i) + result_text(i, devanagari).left(80));
    }
    trevix::Memory& live = trevix::memory_api();
    for (long i = 0; i < tool_notes; ++i) {
        live.add_note(QStringLiteral("T:create_excel"), result_text(i, devanagari), {QStringLiteral("tool")});
        if (i % 4 == 0) live.add_conversation(QStringLiteral("user"), result_text(i, devanagari));
    }
    KESMARMemory::flush();
    const QString path = trevix::MEM_FILE();
    f.mb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    f.notes = long(KESMARMemory::get_summary()["notes"].get<long long>());
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        KESMARMemory::add_fact(QStringLiteral("run %1").arg(r));  // an add written before it returns
        f.save.add(ms(t));
        t.restart();
        KESMARMemory::load();
        f.load.add(ms(t));
        t.restart();
        zuvo::write_file_atomic(path + QStringLiteral(".floor"), bytes);
        f.floor.add(ms(t));
        // What a save does beyond the floor: the file form of the store, and the file read
        // back and checked (another process may have written it).
        const zuvo::Json snapshot = KESMARMemory::data();
        t.restart();
        const std::string text = zuvo::json_dumps_indented(snapshot, 2, false);
        f.form.add(ms(t));
        t.restart();
        QFile back(path);
        back.open(QIODevice::ReadOnly);
        volatile quint64 check = zuvo::store_check(back.readAll());
        (void)check;
        f.reread.add(ms(t));
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long tool_notes = 200000;  // about 220 busy hours of tool calls
    int runs = 15;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QLatin1String(argv[i]) == QLatin1String("--notes")) tool_notes = atol(argv[++i]);
        if (QLatin1String(argv[i]) == QLatin1String("--runs")) runs = atoi(argv[++i]);
    }
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
    trevix::set_root(dir.path());
    std::printf("[life_memory] %ld tool notes added (one per tool call), 500 conversation turns, 300 notes and 300 facts "
                "of the user's own; %zu tool notes kept\n",
                tool_notes, size_t(KESMARMemory::TOOL_NOTES_KEPT));
    for (const bool devanagari : {false, true}) {
        const Figures f = run(tool_notes, runs, devanagari);
        std::printf("[life_memory] %s: file %.2f MB, %ld notes held\n",
                    devanagari ? "worst case (200 Devanagari characters per result)" : "typical (Latin-script results)", f.mb,
                    f.notes);
        std::printf("[life_memory]   save (whole file, written before the add returns): %s ms\n", qPrintable(f.save.text(2)));
        std::printf("[life_memory]   floor (the same bytes written atomically):          %s ms\n", qPrintable(f.floor.text(2)));
        std::printf("[life_memory]   of which the file form:                             %s ms\n", qPrintable(f.form.text(2)));
        std::printf("[life_memory]   and the read-back check:                            %s ms\n", qPrintable(f.reread.text(2)));
        std::printf("[life_memory]   load:                                               %s ms\n", qPrintable(f.load.text(2)));
    }
    std::printf("[life_memory] peak RSS %ld kB, now %ld kB\n", zuvo_bench::status_kb(getpid(), "VmHWM:"),
                zuvo_bench::status_kb(getpid(), "VmRSS:"));
    return 0;
}
