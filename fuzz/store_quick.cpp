// The quick features' documents in ~/.vodo_zedi/ as found on disk (alarms, expenses, water,
// habits, events, journal, bookmarks), read and changed by the quick commands, the briefing and
// one pass of the alarm thread. Rules beyond a crash:
// - handling a command never throws;
// - a document the run changed is whole JSON; an unreadable one the run replaced was kept
//   aside byte for byte first ("<name>.bad").
// The input is split at NUL bytes: one part per document in the order above (a missing part:
// no such file). The last four bytes pick the commands that run.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fuzz_common.h"
#include "quenlo.h"
#include "zuvo/files.h"
#include "zuvo/program_runner.h"
#include "zuvo_test/fake_program_runner.h"

namespace {

const char* const DOCS[] = {"alarms", "expenses", "water", "habits", "events", "journal", "bookmarks"};

// Commands over the documents; none reaches a web service.
const char* const COMMANDS[] = {
    "alarms dikhao", "alarm 7:30 am uthna", "delete alarm 1", "alarm clear", "total kharcha", "kharcha 200 chai",
    "clear expenses", "water status", "paani piya", "habits", "habit add gym", "gym habit done", "habit remove gym",
    "upcoming events", "event add bday 15-08", "event remove bday", "journal show", "journal: aaj accha din tha",
    "daily briefing", "bookmarks list", "bookmark add yt youtube.com", "bookmark open yt", "habit done yoga",
    "monthly expenses", "delete alarm 999999999999999999999", "event add x 31-02-2024", "bookmark open ../../x"};
constexpr int NCOMMANDS = int(sizeof COMMANDS / sizeof *COMMANDS);

quenlo::Quick& quick() {
    static quenlo::Quick* q = [] {
        fuzz::init();
        quenlo::Options o;
        o.data_dir = fuzz::home() + QStringLiteral("/.vodo_zedi");
        o.facilities.open_url = [](const QUrl&) {};
        o.facilities.partitions = [] { return std::vector<quenlo::Partition>{}; };
        o.facilities.usage = [](const QString&) -> quenlo::Usage { throw std::runtime_error("no disk"); };
        o.facilities.connect = [](const QString&, int, double) { return quenlo::Reach::Failed; };
        o.facilities.runner = new zuvo::platform::FakeProgramRunner();
        return new quenlo::Quick(o);
    }();
    return *q;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quenlo::Quick& q = quick();
    const QString dir = q.DATA_DIR();
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QList<QByteArray> parts = fuzz::bytes(data, size).split('\0');
    QByteArray written[7];
    bool present[7] = {};
    for (int i = 0; i < 7 && i < parts.size(); ++i) {
        written[i] = parts[i];
        present[i] = true;
        fuzz::put_file(dir + QLatin1Char('/') + QLatin1String(DOCS[i]) + QStringLiteral(".json"),
                       reinterpret_cast<const uint8_t*>(parts[i].constData()), size_t(parts[i].size()));
    }
    // Four commands, picked by the last bytes.
    for (size_t k = 0; k < 4; ++k) {
        const int c = size > k ? data[size - 1 - k] % NCOMMANDS : int(k);
        try {
            (void)q.handle_quick(QString::fromUtf8(COMMANDS[c]));
        } catch (...) {
            fuzz::violation("a quick command threw", QString::fromUtf8(COMMANDS[c]));
        }
    }
    try {
        q.alarm_pass();
    } catch (...) {
        fuzz::violation("the alarm pass threw");
    }
    for (int i = 0; i < 7; ++i) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(DOCS[i]) + QStringLiteral(".json");
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray now = f.readAll();
        if (present[i] && now == written[i]) continue;
        zuvo::Json parsed;
        if (zuvo::read_json_file(path, parsed) != zuvo::StoreState::Ok)
            fuzz::violation("a document the run wrote is not whole JSON", QString::fromLatin1(DOCS[i]));
        zuvo::Json old;
        if (present[i] && !written[i].trimmed().isEmpty() && !zuvo::json_parse(written[i].toStdString(), old)) {
            QFile bad(path + QStringLiteral(".bad"));
            if (!bad.open(QIODevice::ReadOnly) || bad.readAll() != written[i])
                fuzz::violation("an unreadable document was replaced without being kept aside", QString::fromLatin1(DOCS[i]));
        }
    }
    return 0;
}
