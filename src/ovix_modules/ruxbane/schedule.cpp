// The daily update in the system's scheduler: a Windows task, a launchd agent on macOS, a line
// of the user's cron table elsewhere.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "internal.h"
#include "ruxbane.h"
#include "zuvo/text.h"

namespace ruxbane {

using namespace detail;
using zuvo::platform::ProgramOutcome;

namespace {

QString err_text(const ProgramOutcome& o) { return zuvo::strip(QString::fromLocal8Bit(o.err)); }
QString out_text(const ProgramOutcome& o) { return QString::fromLocal8Bit(o.out); }

// The tool run, or a failure when it cannot be started.
ProgramOutcome must_run(const QString& program, const QStringList& args,
                        std::optional<QByteArray> stdin_data = std::nullopt) {
    ProgramOutcome o = run_tool(program, args, std::move(stdin_data));
    if (!o.started) throw std::runtime_error(zuvo::u8(QStringLiteral("[Errno 2] No such file or directory: '%1'").arg(program)));
    if (o.timed_out) throw std::runtime_error(zuvo::u8(program + QStringLiteral(" did not finish")));
    return o;
}

QStringList split_lines(const QString& text) {
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The user's cron table; a failing read other than "no crontab" stops the caller.
QString read_crontab() {
    const ProgramOutcome o = must_run(QStringLiteral("crontab"), {QStringLiteral("-l")});
    if (o.exit_code != 0) {
        const QString err = err_text(o);
        if (!err.contains(QLatin1String("no crontab"), Qt::CaseInsensitive))
            throw std::runtime_error(zuvo::u8(err.isEmpty() ? QStringLiteral("crontab -l failed (exit code %1)").arg(o.exit_code) : err));
        return QString();
    }
    return out_text(o);
}

// A word cron hands to sh: plain when it is plain, else single-quoted with "%" escaped.
QString cron_word(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./-]+$"));
    if (plain.match(word).hasMatch()) return word;
    QString q = word;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    q = QLatin1Char('\'') + q + QLatin1Char('\'');
    q.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return q;
}

QString xml(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")); }

}  // namespace

QString _plist_path() {
    return join(QDir::homePath(), {"Library", "LaunchAgents", AGENT_LABEL + QStringLiteral(".plist")});
}

QString _start_time(long long hour, long long minute) {
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QStringList _windows_create_args(long long hour, long long minute) {
    const QString command = QStringLiteral("\"%1\" \"%2\" --scheduled").arg(QDir::toNativeSeparators(_run_exe()),
                                                                          QDir::toNativeSeparators(_run_lib()));
    // The task runs as the user who registers it, at the scheduler's normal run level.
    return {"/Create", "/TN", TASK_NAME, "/TR", command, "/SC", "DAILY", "/ST", _start_time(hour, minute), "/F"};
}

QString _plist_text(long long hour, long long minute) {
    const QStringList lines = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\"",
        "  \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">",
        "<plist version=\"1.0\"><dict>",
        "    <key>Label</key><string>" + AGENT_LABEL + "</string>",
        "    <key>ProgramArguments</key>",
        "    <array>",
        "        <string>" + xml(_run_exe()) + "</string>",
        "        <string>" + xml(_run_lib()) + "</string>",
        "        <string>--scheduled</string>",
        "    </array>",
        "    <key>StartCalendarInterval</key>",
        "    <dict>",
        "        <key>Hour</key><integer>" + QString::number(hour) + "</integer>",
        "        <key>Minute</key><integer>" + QString::number(minute) + "</integer>",
        "    </dict>",
        "    <key>RunAtLoad</key><false/>",
        "</dict></plist>",
    };
    return lines.join(QLatin1Char('\n'));
}

QString _cron_line(long long hour, long long minute) {
    return QStringLiteral("%1 %2 * * * %3 %4 --scheduled  ")
               .arg(minute)
               .arg(hour)
               .arg(cron_word(_run_exe()), cron_word(_run_lib())) +
           CRON_MARKER;
}

QString _schedule_daily_update(long long hour, long long minute) {
    if (is_windows()) return _schedule_windows(hour, minute);
    if (is_mac()) return _schedule_mac(hour, minute);
    return _schedule_linux(hour, minute);
}

QString _schedule_windows(long long hour, long long minute) {
    const QStringList create = _windows_create_args(hour, minute);
    must_run(QStringLiteral("schtasks"), {"/Delete", "/TN", TASK_NAME, "/F"});
    const ProgramOutcome o = must_run(QStringLiteral("schtasks"), create);
    if (o.exit_code == 0) return QStringLiteral("Daily game update scheduled at %1.").arg(_start_time(hour, minute));
    return QStringLiteral("Scheduling failed: ") + err_text(o);
}

QString _schedule_mac(long long hour, long long minute) {
    const QString folder = join(QDir::homePath(), {"Library", "LaunchAgents"});
    if (!QDir().mkpath(folder)) throw std::runtime_error(zuvo::u8(QStringLiteral("cannot create folder: '%1'").arg(folder)));
    const QString plist = _plist_text(hour, minute);
    try {
        QSaveFile f(_plist_path());
        if (!f.open(QIODevice::WriteOnly) || f.write(plist.toUtf8()) < 0 || !f.commit())
            throw std::runtime_error(zuvo::u8(QStringLiteral("cannot write '%1': %2").arg(_plist_path(), f.errorString())));
        must_run(QStringLiteral("launchctl"), {"unload", _plist_path()});
        const ProgramOutcome o = must_run(QStringLiteral("launchctl"), {"load", _plist_path()});
        if (o.exit_code == 0)
            return QStringLiteral("Daily game update scheduled at %1 via launchd.").arg(_start_time(hour, minute));
        return QStringLiteral("Scheduling failed: ") + err_text(o);
    } catch (const std::exception& e) {
        return QStringLiteral("Scheduling failed: ") + what(e);
    }
}

QString _schedule_linux(long long hour, long long minute) {
    const QString line = _cron_line(hour, minute);
    try {
        const QString lib = _run_lib();
        QStringList kept;
        for (const QString& l : split_lines(read_crontab()))
            if (!l.contains(CRON_MARKER) && !(!lib.isEmpty() && l.contains(lib))) kept << l;
        kept << line;
        const QString table = kept.join(QLatin1Char('\n')) + QLatin1Char('\n');
        const ProgramOutcome o = must_run(QStringLiteral("crontab"), {QStringLiteral("-")}, table.toUtf8());
        if (o.exit_code == 0)
            return QStringLiteral("Daily game update scheduled at %1 via cron.").arg(_start_time(hour, minute));
        return QStringLiteral("Scheduling failed: ") + err_text(o);
    } catch (const std::exception& e) {
        return QStringLiteral("Scheduling failed: ") + what(e);
    }
}

QString _cancel_scheduled_update() {
    if (is_windows()) {
        const ProgramOutcome o = must_run(QStringLiteral("schtasks"), {"/Delete", "/TN", TASK_NAME, "/F"});
        return o.exit_code == 0 ? QStringLiteral("Scheduled update cancelled.") : QStringLiteral("No scheduled update found.");
    }
    if (is_mac()) {
        const QString path = _plist_path();
        if (!QFileInfo::exists(path)) return QStringLiteral("No scheduled update found.");
        must_run(QStringLiteral("launchctl"), {"unload", path});
        if (!QFile::remove(path)) throw std::runtime_error(zuvo::u8(QStringLiteral("cannot delete '%1'").arg(path)));
        return QStringLiteral("Scheduled update cancelled.");
    }
    try {
        QStringList kept;
        for (const QString& l : split_lines(read_crontab()))
            if (!l.contains(TASK_NAME)) kept << l;
        must_run(QStringLiteral("crontab"), {QStringLiteral("-")}, (kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return QStringLiteral("Scheduled update cancelled.");
    } catch (const std::exception& e) {
        return QStringLiteral("Cancel failed: ") + what(e);
    }
}

QString _get_schedule_status() {
    if (is_windows()) {
        const ProgramOutcome o = must_run(QStringLiteral("schtasks"), {"/Query", "/TN", TASK_NAME, "/FO", "LIST"});
        if (o.exit_code != 0) return QStringLiteral("No scheduled game update found.");
        static const QStringList labels = {"Next Run", "Sonraki", "Prochaine", "Próxima", "Nächste"};
        for (const QString& l : split_lines(zuvo::strip(out_text(o))))
            for (const QString& label : labels)
                if (l.contains(label)) return QStringLiteral("Game update scheduled. ") + zuvo::strip(l);
        return QStringLiteral("Game update is scheduled.");
    }
    if (is_mac())
        return QFileInfo::exists(_plist_path()) ? QStringLiteral("Game update is scheduled via launchd.")
                                                : QStringLiteral("No scheduled game update found.");
    try {
        const QString table = read_crontab();
        if (!table.contains(TASK_NAME)) return QStringLiteral("No scheduled game update found.");
        for (const QString& l : split_lines(table))
            if (l.contains(TASK_NAME))
                return QStringLiteral("Game update is scheduled: ") + zuvo::strip(l.section(QLatin1Char('#'), 0, 0));
    } catch (const std::exception&) {
        // no table to read: reported as nothing scheduled
    }
    return QStringLiteral("No scheduled game update found.");
}

}  // namespace ruxbane
