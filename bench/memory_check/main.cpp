// bench_memory_check [MB] [runs]: the memory database's open (`_init_db`) on a database of
// about MB megabytes (50 by default) in a private HOME: with its quick check of every page,
// and again for the same unchanged file (checked once per process); beside the floor, reading
// the same file once from the page cache, and SQLite's own "PRAGMA quick_check" alone.
// min / median / max over the runs.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dernwick/memory.h"
#include "dernwick/tasks.h"
#include "zuvo_bench/proc.h"

namespace {

double ms_since(qint64 start) { return double(zuvo_bench::mono_ns() - start) / 1e6; }

// Fills the database with messages, code and facts until it is about `mb` megabytes.
void fill(const QString& path, int mb) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* msg = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO messages (ts,role,content,session) VALUES (?,?,?,?)", -1, &msg, nullptr);
    const QByteArray words = QByteArray("yeh ek lambi baat hai jo memory mein rakhi gayi thi, kal ke kaam ke baare mein. ")
                                 .repeated(6);
    const qint64 goal = qint64(mb) << 20;
    for (int i = 0;; ++i) {
        const QByteArray ts = QStringLiteral("2026-12-%1T10:%2:%3.123456")
                                  .arg(1 + i / 86400 % 28, 2, 10, QLatin1Char('0'))
                                  .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(i % 60, 2, 10, QLatin1Char('0'))
                                  .toUtf8();
        const QByteArray text = QByteArray::number(i) + ' ' + words;
        sqlite3_bind_text(msg, 1, ts.constData(), ts.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(msg, 2, i % 2 ? "ZUVO" : "user", -1, SQLITE_STATIC);
        sqlite3_bind_text(msg, 3, text.constData(), text.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(msg, 4, "20261201_100000", -1, SQLITE_STATIC);
        sqlite3_step(msg);
        sqlite3_reset(msg);
        if (i % 2000 == 0) {
            sqlite3_exec(db, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
            if (QFile(path).size() >= goal) break;
        }
    }
    sqlite3_finalize(msg);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A new modification time: the next open checks the file again.
void touch(const QString& path) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int mb = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    dernwick::ensure_data_dirs();
    dernwick::_init_db();
    const QString path = dernwick::MEMORY_DB();
    fill(path, mb);
    const qint64 size = QFile(path).size();

    zuvo_bench::Series checked, again, floor, pragma;
    for (int r = 0; r < runs; ++r) {
        {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            QByteArray buf(1 << 20, '\0');
            const qint64 t = zuvo_bench::mono_ns();
            while (f.read(buf.data(), buf.size()) > 0) {
            }
            floor.add(ms_since(t));
        }
        {
            sqlite3* db = nullptr;
            const qint64 t = zuvo_bench::mono_ns();
            sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_exec(db, "PRAGMA quick_check", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            pragma.add(ms_since(t));
        }
        touch(path);
        qint64 t = zuvo_bench::mono_ns();
        dernwick::_init_db();
        checked.add(ms_since(t));
        t = zuvo_bench::mono_ns();
        dernwick::_init_db();
        again.add(ms_since(t));
    }
    if (!dernwick::take_memory_notice().isEmpty()) std::printf("warning: the database was kept aside\n");
    std::printf("database_mb: %.1f\n", double(size) / (1 << 20));
    std::printf("runs: %d (page cache warm)\n", runs);
    std::printf("init_db_with_check_ms: %s\n", qPrintable(checked.text(1)));
    std::printf("init_db_unchanged_file_ms: %s\n", qPrintable(again.text(2)));
    std::printf("floor_read_file_ms: %s\n", qPrintable(floor.text(1)));
    std::printf("sqlite_quick_check_alone_ms: %s\n", qPrintable(pragma.text(1)));
    std::printf("check_over_floor: %.1fx\n", checked.median() / std::max(floor.median(), 1e-6));
    return 0;
}
